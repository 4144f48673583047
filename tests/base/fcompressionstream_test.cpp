/*
 * Checks the compression stream and the helpers around it against real zlib data and against
 * engines that only log. Test data is generated from fixed seeds, packed into a memory stream by
 * compress () and read back through readAll () or the copy functions, then compared byte for byte.
 * The fixture registers the deflate engine before each test and removes it afterwards, so a test
 * can also take it away and see what happens without one. The logging classes share the global
 * eventLog, from which the order of finishing and deletion is read.
 */
#include "base/fcompressionstream.h"

#include "base/fcomponentregistry.h"
#include "base/fencryptionkey.h"
#include "base/fmemorystream.h"
#include "base/fprogress.h"
#include "base/fzlibengine.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<uint8>;

// Text-like data that compresses well, with some noise in it.
Bytes sampleData (size_t size, uint32 seed = 1)
{
	static const char words[] = "upload track title genre tempo artwork ";
	// The standard fixes the sequence of mt19937 for a given seed, so a failing test sees the same
	// bytes again on the next run.
	std::mt19937 random (seed);
	Bytes data (size);
	// The - 1 leaves out the terminating null, so the text repeats every 39 bytes. About one byte
	// in fifty is replaced by a random one, which keeps the data from being purely periodic.
	for (size_t i = 0; i < size; i++)
		data[i] = random () % 50 == 0 ? static_cast<uint8> (random ()) : static_cast<uint8> (words[i % (sizeof words - 1)]);
	return data;
}

// Noise that deflate cannot shrink, for the cases where the packed data is about as long as the
// input.
Bytes randomData (size_t size)
{
	std::mt19937 random (7);
	Bytes data (size);
	for (uint8& byte : data)
		byte = static_cast<uint8> (random ());
	return data;
}

// Copies the whole buffer whatever the stream's position is, so callers need not rewind first. A
// null data pointer becomes an empty vector instead of a range built on null.
Bytes contentOf (FMemoryStream& stream)
{
	auto* data = static_cast<const uint8*> (stream.getData ());
	return data ? Bytes (data, data + stream.getSize ()) : Bytes ();
}

// The caller owns the reference of the creation. The tests give it to a TRefHolder with false as
// second argument, which takes that reference over without adding one.
FMemoryStream* newMemoryStream (const Bytes& bytes)
{
	auto* stream = new FMemoryStream;
	// An empty vector may have a null data (), so nothing is written for it.
	if (!bytes.empty ())
		stream->writeRaw (bytes.data (), static_cast<int64> (bytes.size ()));
	// Writing leaves the position at the end, where a reader would find no data.
	stream->rewind ();
	return stream;
}

// Compresses through a compression stream in writes of chunk bytes.
Bytes compress (const Bytes& data, FCompressionEngine* engine, size_t chunk = 10000)
{
	TRefHolder<FMemoryStream> target (new FMemoryStream, false);
	{
		// The inner scope is needed: releasing the stream finishes the compressor, and only then
		// is the end of the packed data in target. Taking the content before that could give a cut
		// stream.
		TRefHolder<FCompressionStream> stream (new FCompressionStream (target, engine), false);
		EXPECT_TRUE (stream->startCompression (0.5f));
		for (size_t at = 0; at < data.size (); at += chunk)
		{
			// The last write takes what is left: 25000 bytes in chunks of 10000 go out as 10000,
			// 10000 and 5000.
			int64 count = static_cast<int64> (std::min (chunk, data.size () - at));
			EXPECT_EQ (stream->writeRaw (data.data () + at, count), count);
		}
		// The position counts the bytes handed in, not the packed bytes that reached the target.
		EXPECT_EQ (stream->tell (), static_cast<int64> (data.size ()));
	}
	return contentOf (*target);
}

// Reads a compression stream to its end in reads of chunk bytes.
Bytes readAll (FCompressionStream& stream, size_t chunk = 7000)
{
	Bytes result;
	Bytes buffer (chunk);
	for (;;)
	{
		int64 got = stream.readRaw (buffer.data (), static_cast<int64> (chunk));
		// Both 0 for the end and a negative result for an error stop the loop, so a caller learns
		// of an error only by comparing size or content.
		if (got <= 0)
			break;
		// A read may return less than a full chunk; the rest of the buffer is left from the read
		// before.
		result.insert (result.end (), buffer.begin (), buffer.begin () + got);
	}
	return result;
}

// A memory stream that notes the largest single write it took.
class RecordingStream: public FMemoryStream
{
public:
	int64 writeRaw (const void* buffer, int64 size) override
	{
		// Shows from outside which buffer size a copy function works with.
		largestWrite = std::max (largestWrite, size);
		return FMemoryStream::writeRaw (buffer, size);
	}
	int64 largestWrite = 0;
};

// An engine whose compressor and decompressor log what happens to them.
std::vector<std::string> eventLog;

// Compresses nothing. Finish, flush and deletion each add a line to eventLog, while init and write
// stay silent, so a test can compare the whole log with a short list.
class LoggingCompressor: public FCompressor
{
public:
	~LoggingCompressor () override { eventLog.push_back ("compressor deleted"); }
	bool init (FStream*, float) override { return true; }
	bool write (const void*, int32) override { return accept; }
	void finish () override { eventLog.push_back ("compressor finished"); }
	void flush () override { eventLog.push_back ("compressor flushed"); }
	// When false, write reports failure.
	bool accept = true;
};

class LoggingDecompressor: public FDecompressor
{
public:
	~LoggingDecompressor () override { eventLog.push_back ("decompressor deleted"); }
	bool init (FStream*) override { return true; }
	int32 read (void*, int32) override { return 0; }
	void finish () override { eventLog.push_back ("decompressor finished"); }
	bool canSeek () override { return false; }
	int64 seek (int64, int32) override { return -1; }
};

// The kind decides whether the search for a default engine takes this one: kind 1 qualifies, kind
// 0 is passed over. Its deletion is logged too, so a test can see when the last reference goes.
class LoggingEngine: public FCompressionEngine
{
public:
	DECLARE_FCLASS (LoggingEngine, FCompressionEngine)

	explicit LoggingEngine (int32 kind = 1) : kind (kind) {}
	~LoggingEngine () override { eventLog.push_back ("engine deleted"); }
	FCompressor* createCompressor () override
	{
		auto* compressor = new LoggingCompressor;
		// The flag is copied when the compressor is made, so acceptWrites has to be set on the
		// engine before compression starts.
		compressor->accept = acceptWrites;
		return compressor;
	}
	FDecompressor* createDecompressor () override { return new LoggingDecompressor; }
	void getClassID (FUID& id) override { id = FUID (0x11, 0x22, 0x33, 0x44); }
	int32 getKind () override { return kind; }

	int32 kind;
	bool acceptWrites = true;
};

// An engine of kind 0, which is never chosen by default.
const FUID kPlainEngineID (0x7a11e000, 0x1, 0x2, 0x3);
// Returns a new object with the reference of its creation, which whoever asked for it has to
// release. The test of the default engine sees that release as "engine deleted" in the log.
FUnknown* createPlainEngine (void*, FComponentDescription*)
{
	return static_cast<FObject*> (new LoggingEngine (0));
}

// Something of the category that is no engine at all.
const FUID kNotAnEngineID (0x7a11e001, 0x1, 0x2, 0x3);
// A proper component object of the wrong type: a stream that asks for this ID must end up without
// an engine.
FUnknown* createNotAnEngine (void*, FComponentDescription*)
{
	return static_cast<FObject*> (new CmObject);
}

// The deflate engine is a component for the whole test, and gone after it.
class FCompressionStreamTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// A fatal failure here keeps the test body from running without the registered engine.
		ASSERT_TRUE (FZlibEngine::registerComponent ());
		// The log is global and the tests compare it as a whole, so lines left by an earlier test
		// would spoil the comparison.
		eventLog.clear ();
	}
	void TearDown () override
	{
		// Runs after a failed assertion as well, so no registration reaches the next test. One
		// test has already unregistered the deflate engine by now, and most never registered the
		// two other IDs; removing what is not there has to be harmless.
		FZlibEngine::unregisterComponent ();
		FComponentRegistry::instance->removeDescription (kPlainEngineID);
		FComponentRegistry::instance->removeDescription (kNotAnEngineID);
	}

	// Made directly and not through the registry, so it stays usable in a test that unregisters
	// the component.
	TRefHolder<FCompressionEngine> engine {new FZlibEngine, false};
};

} // namespace

TEST_F (FCompressionStreamTest, RoundTripsSmallAndLargeData)
{
	// The sizes pick out the edges: a single byte, one byte more than 65536, several megabytes,
	// and noise that does not shrink.
	struct Case
	{
		const char* name;
		Bytes data;
	} const cases[] = {
	    {"one byte", Bytes {0x42}},
	    {"small", sampleData (100)},
	    {"across the copy buffer", sampleData (65536 + 1)},
	    {"large", sampleData (3 * 1024 * 1024 + 17, 2)},
	    {"incompressible", randomData (300000)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		Bytes compressed = compress (c.data, engine);
		ASSERT_FALSE (compressed.empty ());

		// Real deflate data, in zlib's own stream format.
		Bytes unpacked (c.data.size ());
		// Goes in as the room available and comes back as the number of bytes unpacked.
		uLongf unpackedSize = static_cast<uLongf> (unpacked.size ());
		// zlib unpacks the data here without the engine. A mistake made alike in packing and
		// unpacking would pass the round trip below, but not this.
		ASSERT_EQ (uncompress (unpacked.data (), &unpackedSize, compressed.data (), compressed.size ()), Z_OK);
		EXPECT_EQ (unpackedSize, c.data.size ());
		EXPECT_TRUE (unpacked == c.data);

		TRefHolder<FMemoryStream> source (newMemoryStream (compressed), false);
		TRefHolder<FCompressionStream> reader (new FCompressionStream (source, engine), false);
		ASSERT_TRUE (reader->startDecompression (static_cast<int64> (c.data.size ())));
		// Reads of 7000 bytes do not line up with the writes of 10000, so the result cannot depend
		// on matching chunks.
		Bytes back = readAll (*reader);
		EXPECT_EQ (back.size (), c.data.size ());
		EXPECT_TRUE (back == c.data);
		EXPECT_EQ (reader->tell (), static_cast<int64> (c.data.size ()));
	}
	// The bound is 1048576 / 5, or 209715 bytes.
	EXPECT_LT (compress (sampleData (1 << 20), engine).size (), (1u << 20) / 5) << "repetitive data shrinks";
}

TEST_F (FCompressionStreamTest, CopiesWholeStreamsBothWays)
{
	Bytes data = sampleData (200000);
	TRefHolder<FMemoryStream> source (newMemoryStream (data), false);
	TRefHolder<FMemoryStream> packed (new FMemoryStream, false);
	ProgressReporter progress;
	ASSERT_TRUE (compressStream (source, packed, engine, 0.9f, &progress));

	// The copy leaves the position behind the packed data; unpacking has to start at its
	// beginning.
	packed->rewind ();
	TRefHolder<RecordingStream> unpacked (new RecordingStream, false);
	ASSERT_TRUE (decompressStream (packed, unpacked, engine, nullptr, 0));
	EXPECT_TRUE (contentOf (*unpacked) == data);
	// 200000 bytes are three full buffers of 65536 and a rest of 3392, so the largest write equals
	// the buffer size.
	EXPECT_EQ (unpacked->largestWrite, 65536) << "a buffer size of 0 means 65536 bytes";

	packed->rewind ();
	TRefHolder<RecordingStream> small (new RecordingStream, false);
	ASSERT_TRUE (decompressStream (packed, small, engine, nullptr, 1000));
	EXPECT_EQ (small->largestWrite, 1000);
	EXPECT_TRUE (contentOf (*small) == data);
}

TEST_F (FCompressionStreamTest, ACancelOrDamagedDataFailsTheCopy)
{
	Bytes data = sampleData (200000);
	TRefHolder<FMemoryStream> source (newMemoryStream (data), false);
	TRefHolder<FMemoryStream> packed (new FMemoryStream, false);
	ProgressReporter progress;
	// Set before the copy begins, so the outcome does not depend on timing.
	bool cancel = true;
	progress.setCancelFlag (&cancel);
	EXPECT_FALSE (compressStream (source, packed, engine, 0.5f, &progress));

	Bytes compressed = compress (data, engine);
	// The changed bytes lie behind the two-byte zlib header, so the data still starts like a valid
	// stream and fails only while it is unpacked. The xor with a value other than 0 changes each
	// of the 20 bytes.
	Bytes damaged = compressed;
	for (size_t i = 20; i < 40; i++)
		damaged[i] ^= 0x5a;
	// A valid beginning without its end: running out of input must not be taken for the regular
	// end of the data.
	Bytes cut (compressed.begin (), compressed.begin () + static_cast<long> (compressed.size () / 2));
	for (const Bytes& bad : {damaged, cut})
	{
		TRefHolder<FMemoryStream> badSource (newMemoryStream (bad), false);
		TRefHolder<FMemoryStream> target (new FMemoryStream, false);
		EXPECT_FALSE (decompressStream (badSource, target, engine, nullptr, 0));
	}
}

TEST_F (FCompressionStreamTest, ForwardSeeksReadAndDropTheBytesBetween)
{
	Bytes data = sampleData (100000);
	TRefHolder<FMemoryStream> source (newMemoryStream (compress (data, engine)), false);
	TRefHolder<FCompressionStream> reader (new FCompressionStream (source, engine), false);
	ASSERT_TRUE (reader->startDecompression (static_cast<int64> (data.size ())));

	// Each call moves the position on by one. After the byte at 5000 it is 5001, so the relative
	// seek by 999 below lands on 6000.
	auto byteAtPosition = [&] () {
		uint8 byte = 0;
		EXPECT_EQ (reader->readRaw (&byte, 1), 1);
		return byte;
	};
	EXPECT_EQ (reader->seek (5000, FStreamer::kSeekSet), 5000);
	EXPECT_EQ (byteAtPosition (), data[5000]);
	EXPECT_EQ (reader->seek (999, FStreamer::kSeekCurrent), 6000);
	EXPECT_EQ (byteAtPosition (), data[6000]);
	EXPECT_EQ (reader->seek (6001, FStreamer::kSeekSet), 6001) << "already there";
	EXPECT_EQ (reader->seek (-10, FStreamer::kSeekCurrent), 6001) << "no backward moves from here";
	EXPECT_EQ (reader->seek (0, FStreamer::kSeekEnd), 6001) << "moves from the end do nothing";

	// A target behind the position restarts the decompression and stops there: the result is 0,
	// not 200. A caller has to check it and seek forward again.
	EXPECT_EQ (reader->seek (200, FStreamer::kSeekSet), 0) << "backward: back at the start";
	EXPECT_EQ (byteAtPosition (), data[0]);
	EXPECT_EQ (reader->seek (200000, FStreamer::kSeekSet), 100000) << "stops at the end of the data";

	reader->rewind ();
	EXPECT_EQ (reader->tell (), 0);
	EXPECT_TRUE (readAll (*reader) == data) << "rewinding starts the decompression again";
}

TEST_F (FCompressionStreamTest, EstimatesTheRatioOverTheFirst8192Bytes)
{
	TRefHolder<FMemoryStream> empty (new FMemoryStream, false);
	// With nothing to measure the answer is 1, which stands for no gain.
	EXPECT_EQ (estimateCompressionRatio (empty, engine, 0.5f), 1.0f);

	TRefHolder<FMemoryStream> text (newMemoryStream (sampleData (100000)), false);
	float ratio = estimateCompressionRatio (text, engine, 0.5f);
	EXPECT_GT (ratio, 0.0f);
	EXPECT_LT (ratio, 0.5f);
	// The estimate moves the position, so a caller that goes on to use the stream has to rewind
	// it.
	EXPECT_EQ (text->tell (), 8192) << "only the first 8192 bytes are looked at";

	TRefHolder<FMemoryStream> noise (newMemoryStream (randomData (20000)), false);
	EXPECT_GT (estimateCompressionRatio (noise, engine, 0.5f), 0.99f);

	TRefHolder<LoggingEngine> refusing (new LoggingEngine, false);
	refusing->acceptWrites = false;
	TRefHolder<FMemoryStream> again (newMemoryStream (sampleData (100)), false);
	EXPECT_EQ (estimateCompressionRatio (again, refusing, 0.5f), 1.0f) << "a failed write measures nothing";
}

TEST_F (FCompressionStreamTest, WithoutAnEngineNeitherDirectionStarts)
{
	FZlibEngine::unregisterComponent ();
	TRefHolder<FMemoryStream> memory (newMemoryStream (sampleData (1000)), false);

	// The cast picks the constructor that takes an engine over the one that takes a class ID. A
	// null engine makes the stream look for the default one, and none is registered now.
	TRefHolder<FCompressionStream> stream (new FCompressionStream (memory, static_cast<FCompressionEngine*> (nullptr)),
	                                      false);
	EXPECT_EQ (stream->getEngine (), nullptr);
	EXPECT_FALSE (stream->startCompression (0.5f));
	EXPECT_FALSE (stream->startDecompression (1000));
	uint8 byte = 0;
	// The two directions fail differently: a write reports 0 bytes, a read a negative number.
	EXPECT_EQ (stream->writeRaw (&byte, 1), 0);
	EXPECT_LT (stream->readRaw (&byte, 1), 0);

	TRefHolder<FMemoryStream> target (new FMemoryStream, false);
	EXPECT_FALSE (compressStream (memory, target, nullptr, 0.5f, nullptr));
	EXPECT_FALSE (decompressStream (memory, target, nullptr, nullptr, 0));
	EXPECT_EQ (estimateCompressionRatio (memory, nullptr, 0.5f), 1.0f);
	// The refused copies wrote nothing to the target.
	EXPECT_EQ (target->getSize (), 0);

	TRefHolder<FCompressionStream> byID (new FCompressionStream (memory, FZlibEngine::cid), false);
	EXPECT_EQ (byID->getEngine (), nullptr) << "the class is not registered";
	EXPECT_FALSE (byID->startDecompression (-1));
}

TEST_F (FCompressionStreamTest, TheDefaultEngineIsTheFirstOfKindOne)
{
	// "A plain" sorts before "Deflate" in the category; it is made, found to
	// be of kind 0 and released again.
	ASSERT_TRUE (FComponentRegistry::instance->registerComponent (FCompressionEngine::kCategory, "A plain", 1,
	                                                             &createPlainEngine, kPlainEngineID));
	// This name sorts before "Deflate" as well, so the search has to get past an object that is no
	// engine.
	ASSERT_TRUE (FComponentRegistry::instance->registerComponent (FCompressionEngine::kCategory, "A thing", 1,
	                                                             &createNotAnEngine, kNotAnEngineID));
	TRefHolder<FMemoryStream> memory (new FMemoryStream, false);
	TRefHolder<FCompressionStream> stream (new FCompressionStream (memory, static_cast<FCompressionEngine*> (nullptr)),
	                                      false);
	ASSERT_NE (stream->getEngine (), nullptr);
	EXPECT_TRUE (stream->getEngine ()->isA ("FZlibEngine"));
	EXPECT_EQ (stream->getEngine ()->getRefCount (), 1) << "the stream holds the one reference of its creation";
	// The only logged deletion is that of the kind 0 engine made during the search.
	EXPECT_EQ (eventLog, (std::vector<std::string> {"engine deleted"}));

	TRefHolder<FCompressionStream> byID (new FCompressionStream (memory, FZlibEngine::cid), false);
	ASSERT_NE (byID->getEngine (), nullptr);
	FUID id;
	byID->getEngine ()->getClassID (id);
	EXPECT_EQ (id, FZlibEngine::cid);
	TRefHolder<FCompressionStream> notEngine (new FCompressionStream (memory, kNotAnEngineID), false);
	EXPECT_EQ (notEngine->getEngine (), nullptr);
	// One reference belongs to the holder above and one to each of the three compression streams,
	// including the one that found no engine.
	EXPECT_EQ (memory->getRefCount (), 4) << "each compression stream holds the stream";
}

TEST_F (FCompressionStreamTest, TheCompressorIsFinishedBeforeTheEngineGoes)
{
	TRefHolder<FMemoryStream> memory (new FMemoryStream, false);
	// The temporary holder gives up its reference at the end of the statement. The stream then
	// owns the engine alone, so the release below deletes it.
	auto* writer = new FCompressionStream (memory, TRefHolder<FCompressionEngine> (new LoggingEngine, false));
	ASSERT_TRUE (writer->startCompression (0.5f));
	writer->flush ();
	writer->release ();
	// The engine goes last, after the compressor it made has been finished and deleted.
	EXPECT_EQ (eventLog, (std::vector<std::string> {"compressor flushed", "compressor finished",
	                                                "compressor deleted", "engine deleted"}));

	eventLog.clear ();
	auto* reader = new FCompressionStream (memory, TRefHolder<FCompressionEngine> (new LoggingEngine, false));
	ASSERT_TRUE (reader->startDecompression (-1));
	// The log below has no compressor entry, so the refused start left none behind.
	EXPECT_FALSE (reader->startCompression (0.5f)) << "one direction only";
	reader->release ();
	EXPECT_EQ (eventLog,
	           (std::vector<std::string> {"decompressor finished", "decompressor deleted", "engine deleted"}));
}

TEST_F (FCompressionStreamTest, DecompressesIntoMemoryAndDetectsShortData)
{
	TRefHolder<FMemoryStream> plain (new FMemoryStream, false);
	int32 before = plain->getRefCount ();
	IByteStream* same = decompressToMemory (static_cast<IByteStream*> (plain.get ()));
	EXPECT_EQ (same, static_cast<IByteStream*> (plain.get ()));
	// A stream that is not compressed comes back itself with one reference more, so the caller
	// releases the result in either case.
	EXPECT_EQ (plain->getRefCount (), before + 1);
	same->release ();

	Bytes data = sampleData (150000);
	Bytes compressed = compress (data, engine);
	struct Case
	{
		// The size is the length announced to startDecompression, and made tells whether a memory
		// stream comes back. One byte too many already counts as short data, while -1 gives an
		// empty stream and no failure.
		Bytes source;
		int64 size;
		bool made;
		size_t expected;
	} const cases[] = {
	    {compressed, static_cast<int64> (data.size ()), true, data.size ()},
	    {compressed, static_cast<int64> (data.size ()) + 1, false, 0},  // the data ends early
	    {Bytes (compressed.begin (), compressed.begin () + 100), static_cast<int64> (data.size ()), false, 0},
	    {compressed, -1, true, 0},  // unknown size: empty
	};
	for (const Case& c : cases)
	{
		TRefHolder<FMemoryStream> source (newMemoryStream (c.source), false);
		TRefHolder<FCompressionStream> reader (new FCompressionStream (source, engine), false);
		// Starting succeeds even for cut data or a wrong size; the error shows only once the
		// content is read.
		ASSERT_TRUE (reader->startDecompression (c.size));
		IByteStream* result = decompressToMemory (static_cast<IByteStream*> (reader.get ()));
		ASSERT_EQ (result != nullptr, c.made) << c.size;
		if (!result)
			continue;
		auto* memory = dynamic_cast<FMemoryStream*> (result);
		ASSERT_NE (memory, nullptr);
		EXPECT_EQ (memory->getSize (), static_cast<int64> (c.expected));
		// The result is ready to be read from its start.
		EXPECT_EQ (memory->tell (), 0);
		if (c.expected)
		{
			EXPECT_TRUE (contentOf (*memory) == data);
		}
		result->release ();
	}
}

TEST_F (FCompressionStreamTest, ADecompressedViewShowsTheContentInMemory)
{
	Bytes data = sampleData (5000);
	TRefHolder<FMemoryStream> source (newMemoryStream (compress (data, engine)), false);
	TRefHolder<FCompressionStream> reader (new FCompressionStream (source, engine), false);
	ASSERT_TRUE (reader->startDecompression (static_cast<int64> (data.size ())));
	{
		DecompressedView view (reader);
		ASSERT_NE (view.getStream (), reader.get ());
		ASSERT_TRUE (view.getStream ()->isA ("FMemoryStream"));
		EXPECT_TRUE (contentOf (*static_cast<FMemoryStream*> (view.getStream ())) == data);
	}

	// A stream without compression is shown as it is, not copied.
	DecompressedView plainView (source);
	EXPECT_EQ (plainView.getStream (), source.get ());
	EXPECT_EQ (FCompressionStream::asCompressionStream (static_cast<IByteStream*> (source.get ())), nullptr);
	EXPECT_EQ (FCompressionStream::asCompressionStream (static_cast<IByteStream*> (reader.get ())), reader.get ());
	EXPECT_EQ (FCompressionStream::asCompressionStream (nullptr), nullptr);
}

#ifndef _WIN32
// The size an archive claims is outside input: memory grows with the bytes that
// arrive. In a child process whose address space could not take the claim
// (POSIX only: Windows has no limit of the address space to set).
TEST_F (FCompressionStreamTest, AClaimedSizeIsNotAllocatedBeforeTheDataArrives)
{
	Bytes data = sampleData (5000);
	Bytes compressed = compress (data, engine);
	// The lowered limit holds for the rest of a process's life, so only a child may take it on.
	pid_t child = fork ();
	ASSERT_GE (child, 0);
	if (child == 0)
	{
		long pages = 0;
		// The first number in statm is the size of the whole address space in pages.
		if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
		{
			if (std::fscanf (statm, "%ld", &pages) != 1)
				pages = 0;
			std::fclose (statm);
		}
		rlimit limit {};
		// Leaves 256 MiB above what is already mapped: plenty for 5000 bytes, far too little for
		// the 1500000000 claimed below.
		limit.rlim_cur = limit.rlim_max = static_cast<rlim_t> (pages) * sysconf (_SC_PAGESIZE) + (256 << 20);
		// The child leaves by _exit, which skips exit handlers and static destructors that belong
		// to the parent's test run. The codes are 0 for success, 1 for wrong content, 2 for no
		// limit set and 3 for a failed start.
		if (pages == 0 || setrlimit (RLIMIT_AS, &limit) != 0)
			_exit (2);
		TRefHolder<FMemoryStream> source (newMemoryStream (compressed), false);
		TRefHolder<FCompressionStream> reader (new FCompressionStream (source, engine), false);
		if (!reader->startDecompression (1500000000))
			_exit (3);
		DecompressedView view (reader);
		FStream* shown = view.getStream ();
		// Unlike decompressToMemory, which answers null when data ends early, the view is expected
		// to show the 5000 bytes that did arrive.
		bool ok = shown != reader.get () && shown->isA ("FMemoryStream")
		          && contentOf (*static_cast<FMemoryStream*> (shown)) == data;
		_exit (ok ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ (waitpid (child, &status, 0), child);
	// A child ended by a signal, such as an abort after a failed allocation, is caught here.
	ASSERT_TRUE (WIFEXITED (status));
	EXPECT_EQ (WEXITSTATUS (status), 0);
}
#endif

TEST_F (FCompressionStreamTest, TheEngineCarriesFlagsAndAKey)
{
	EXPECT_EQ (engine->getFlags () & FCompressionEngine::kCompressAlways, 0);
	ASSERT_NE (engine->getKey (), nullptr);
	// A new engine has a key object of length 0, not a null key.
	EXPECT_EQ (engine->getKey ()->getLength (), 0);
	FEncryptionKey key ("\x01\x02\x03", 3);
	ASSERT_TRUE (engine->setKey (key));
	EXPECT_TRUE (engine->getKey ()->isEqual (&key));
	EXPECT_NE (engine->getKey (), &key) << "a copy";

	TRefHolder<FCompressionEngine> other (new FZlibEngine, false);
	other->setKey (*engine->getKey ());  // handed on whole, as archives do
	EXPECT_TRUE (other->getKey ()->isEqual (&key));
}
