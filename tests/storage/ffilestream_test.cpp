/*
 * Tests file streams through the native file system, which opens, creates and closes them. The
 * fixture turns names below a temporary folder into paths; a typical test opens a stream, uses it,
 * closes it and reads the file back separately to see what reached the disk. Together the tests
 * fix the rules callers rely on: how a refused or cancelled transfer differs from the end of the
 * file, which error is kept, and who holds references. One test replaces the global file system
 * with a recording one, whose destructor puts the old one back.
 */
#include "tempfolder.h"

#include "base/fclassregistry.h"
#include "base/ffilestream.h"
#include "base/fmemorystream.h"
#include "base/fprogress.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A reporter that keeps its value itself, as a real display would.
class CountingReporter: public ProgressReporter
{
public:
	void setValue (int32 v) override { value = v; }
	int32 getValue () override { return value; }

	int32 value = 0;
};

// Records what the file system is told of changes; published as the native
// file system while it lives.
class RecordingFileSystem: public FNFileSystem
{
public:
	// The old file system is passed in because the global already points to this object once it is
	// built: the base class publishes it. The pointer is only kept for the destructor and adds no
	// reference.
	RecordingFileSystem (FNFileSystem* previous) : previous (previous) {}
	~RecordingFileSystem () override { nativeFileSystem = previous; }

	// Only records and does not call the base class. The path is copied as text, so the record
	// does not depend on the path object living on; a null path is recorded as an empty text.
	void fileChanged (int32 kind, FPath* path, FPath* /*oldPath*/) override
	{
		String full;
		if (path)
			path->getFullPath (full);
		changes.push_back ({kind, full.text16 ()});
	}

	struct Change
	{
		int32 kind;
		std::u16string path;
	};
	std::vector<Change> changes;
	FNFileSystem* previous;
};

// Shortcuts for opening, creating and closing files below the temporary folder. Streams come back
// as plain pointers, and the test must close or release them.
struct FileStreams: TempFolder
{
	// Opens the file through the native file system; null when it fails.
	FFileStream* open (const std::string& relative, int32 mode, int32* error = nullptr)
	{
		// On the heap: the stream keeps a reference to its path.
		TRefHolder<FNPath> path (new FNPath (win (relative).c_str (), FPath::kFile), false);
		// The cast relies on the native file system making FFileStream objects; null passes
		// through it unchanged.
		return static_cast<FFileStream*> (nativeFileSystem->openStream (path, mode, error));
	}
	FFileStream* create (const std::string& relative, int32 mode, int32* error = nullptr)
	{
		// The holder drops its reference on return, so from then on the stream's own reference
		// keeps the path alive.
		TRefHolder<FNPath> path (new FNPath (win (relative).c_str (), FPath::kFile), false);
		return static_cast<FFileStream*> (nativeFileSystem->createFile (path, mode, error));
	}
	void close (FStream* stream) { nativeFileSystem->closeStream (stream); }
};

//------------------------------------------------------------------------------

TEST_F (FileStreams, OpenModesGiveTheirAccess)
{
	writeFile ("a.bin", "0123456789");

	FFileStream* reader = open ("a.bin", kOpenRead);
	ASSERT_NE (reader, nullptr);
	EXPECT_TRUE (reader->isOpen ());
	EXPECT_EQ (reader->getMode (), kOpenRead);
	char buffer[16];
	EXPECT_EQ (reader->readRaw (buffer, 4), 4);
	EXPECT_EQ (std::string (buffer, 4), "0123");
	// A refused write answers 0, the number of bytes written, while a refused read answers -1,
	// because 0 would mean the end of the file there.
	EXPECT_EQ (reader->writeRaw ("x", 1), 0);
	// With true the Windows error code is given, with false the library's own code for the same
	// failure.
	EXPECT_EQ (reader->getError (true), ERROR_ACCESS_DENIED);
	EXPECT_EQ (reader->getError (false), kFileErrNotAllowed);
	close (reader);

	FFileStream* writer = open ("a.bin", kOpenWrite);
	ASSERT_NE (writer, nullptr);
	EXPECT_EQ (writer->writeRaw ("ab", 2), 2);  // in place: opening never empties
	EXPECT_EQ (writer->readRaw (buffer, 1), -1);  // a failure, not the end
	EXPECT_TRUE (writer->hasError ());
	close (writer);
	// Only the first two bytes changed; the other eight are those of the old file.
	EXPECT_EQ (readFile ("a.bin"), "ab23456789");

	FFileStream* both = open ("a.bin", kOpenRead | kOpenWrite | kOpenSequential);
	ASSERT_NE (both, nullptr);
	// Two bytes before the end of ten is position 8.
	EXPECT_EQ (both->seek (-2, FStreamer::kSeekEnd), 8);
	EXPECT_EQ (both->writeRaw ("YZ", 2), 2);
	EXPECT_TRUE (both->isAtEnd ());
	both->rewind ();
	// Asking for 16 bytes gives the 10 there are, and this is no error.
	EXPECT_EQ (both->readRaw (buffer, 16), 10);
	EXPECT_EQ (std::string (buffer, 10), "ab234567YZ");
	EXPECT_FALSE (both->hasError ());
	close (both);
}

TEST_F (FileStreams, ShareModesHoldBetweenStreams)
{
	writeFile ("s.bin", "data");
	FFileStream* sharing = open ("s.bin", kOpenRead | kOpenShareRead);
	ASSERT_NE (sharing, nullptr);
	FFileStream* second = open ("s.bin", kOpenRead | kOpenShareRead);
	ASSERT_NE (second, nullptr);
	int32 error = 0;
	// The streams already open share reading only, so a writer is turned away even though it would
	// share reading itself.
	EXPECT_EQ (open ("s.bin", kOpenWrite | kOpenShareRead, &error), nullptr);
	EXPECT_EQ (error, ERROR_SHARING_VIOLATION);
	close (second);
	close (sharing);

	FFileStream* exclusive = open ("s.bin", kOpenRead);
	ASSERT_NE (exclusive, nullptr);
	// The other way round: the newcomer shares everything, but the first stream shares nothing,
	// and that decides.
	EXPECT_EQ (open ("s.bin", kOpenRead | kOpenShareRead | kOpenShareWrite, &error), nullptr);
	close (exclusive);
}

TEST_F (FileStreams, OpeningAMissingFileFailsWithNotFound)
{
	int32 error = 0;
	EXPECT_EQ (open ("missing.bin", kOpenWrite, &error), nullptr);  // never creates
	EXPECT_EQ (error, ERROR_FILE_NOT_FOUND);
	EXPECT_EQ (mapWin32FileError (error), -2002);
	EXPECT_FALSE (fileExists ("missing.bin"));

	// The stream reports the same through its kept error.
	FFileStream stream (kOpenRead);
	stream.setError (ERROR_FILE_NOT_FOUND);
	EXPECT_EQ (stream.getError (false), -2002);
	String text;
	stream.getErrorText (text);
	EXPECT_FALSE (text.isEmpty ());

	// Folders are not opened as files, even when they exist.
	FNPath folder (win ().c_str (), FPath::kFolder);
	EXPECT_EQ (nativeFileSystem->openStream (&folder, kOpenRead, nullptr), nullptr);
}

TEST_F (FileStreams, CreateMakesTheFoldersAndEmptiesAnExistingFile)
{
	// Neither x nor y exists yet; creating the file must make both folders.
	FFileStream* stream = create ("x/y/new.bin", kOpenWrite);
	ASSERT_NE (stream, nullptr);
	EXPECT_EQ (stream->writeRaw ("hello", 5), 5);
	EXPECT_EQ (stream->getFileType ().getExtension (), ConstString (u"bin"));
	close (stream);
	EXPECT_EQ (readFile ("x/y/new.bin"), "hello");

	stream = create ("x/y/new.bin", kOpenWrite | kOpenRead);
	ASSERT_NE (stream, nullptr);
	// Creating over an existing file empties it, unlike opening with kOpenWrite, which leaves the
	// bytes in place.
	EXPECT_EQ (stream->getSize (), 0);
	close (stream);
	EXPECT_EQ (readFile ("x/y/new.bin"), "");
}

TEST_F (FileStreams, ShortReadAtTheEndIsNoError)
{
	writeFile ("forty.bin", std::string (40, 'f'));
	FFileStream* stream = open ("forty.bin", kOpenRead);
	ASSERT_NE (stream, nullptr);
	char buffer[100];
	// 40 of the 100 bytes asked for is a short read, not a failure. The next read gives 0, which
	// marks the end.
	EXPECT_EQ (stream->readRaw (buffer, 100), 40);
	EXPECT_FALSE (stream->hasError ());
	EXPECT_EQ (stream->readRaw (buffer, 100), 0);
	EXPECT_EQ (stream->getSize (), 40);
	int64 size = 0;
	EXPECT_EQ (static_cast<ISizeableByteStream*> (stream)->getStreamSize (&size), kResultOk);
	EXPECT_EQ (size, 40);
	close (stream);
}

// A read the system refuses is no end of the file: a copy from it fails
// instead of ending early as a whole one.
TEST_F (FileStreams, AFailedReadAnswersMinusOneNotTheEnd)
{
	writeFile ("w.bin", "abc");
	FFileStream* stream = open ("w.bin", kOpenWrite);
	ASSERT_NE (stream, nullptr);
	char buffer[4];
	EXPECT_EQ (stream->readRaw (buffer, 4), -1);
	EXPECT_EQ (stream->getError (true), ERROR_ACCESS_DENIED);
	FMemoryStream target;
	// The copy must treat the -1 as a failure. Taken for the end, it would report success with
	// nothing copied.
	EXPECT_FALSE (stream->copyAllTo (&target));
	close (stream);
	EXPECT_EQ (readFile ("w.bin"), "abc");
}

TEST_F (FileStreams, CancelledTransfersAnswerMinusOneAndLeaveTheFile)
{
	writeFile ("c.bin", "0123456789");
	FFileStream* stream = open ("c.bin", kOpenRead | kOpenWrite);
	ASSERT_NE (stream, nullptr);
	bool cancel = false;
	CountingReporter reporter;
	// The reporter works with the address of the local flag, so the flag must live as long as the
	// reporter is used.
	reporter.setCancelFlag (&cancel);
	stream->setProgress (&reporter, 0);

	char buffer[4];
	EXPECT_EQ (stream->readRaw (buffer, 4), 4);
	EXPECT_EQ (reporter.value, 4);
	// Two on from position 4 gives 6. The reporter follows the position, so a seek moves its value
	// just as a read does.
	EXPECT_EQ (stream->seek (2, FStreamer::kSeekCurrent), 6);
	EXPECT_EQ (reporter.value, 6);

	reporter.requestCancel ();
	EXPECT_EQ (stream->readRaw (buffer, 4), -1);
	// A cancelled write gives -1, which tells it apart from a refused one, which gives 0.
	EXPECT_EQ (stream->writeRaw ("zz", 2), -1);
	EXPECT_EQ (stream->tell (), 6);
	// A cancel is not kept as an error, so callers have to go by the -1.
	EXPECT_FALSE (stream->hasError ());
	EXPECT_EQ (reporter.value, 6);

	// A copy that meets the cancel stops and says so.
	FMemoryStream target;
	EXPECT_FALSE (stream->copyTo (&target, 4));
	EXPECT_EQ (target.getSize (), 0);

	stream->rewind ();
	// The request to cancel stops transfers but not seeks: rewinding still works and still moves
	// the reporter.
	EXPECT_EQ (reporter.value, 0);
	close (stream);
	EXPECT_EQ (readFile ("c.bin"), "0123456789");
}

TEST_F (FileStreams, FirstErrorStaysUntilCleared)
{
	writeFile ("e.bin", "abc");
	FFileStream* stream = open ("e.bin", kOpenRead);
	ASSERT_NE (stream, nullptr);

	EXPECT_EQ (stream->seek (-5, FStreamer::kSeekSet), -1);
	EXPECT_EQ (stream->getError (true), ERROR_NEGATIVE_SEEK);
	EXPECT_EQ (stream->tell (), 0);  // the pointer stayed

	// The refused write has an error of its own, but the failed seek came first and is what stays.
	EXPECT_EQ (stream->writeRaw ("x", 1), 0);  // access denied, not kept
	EXPECT_EQ (stream->getError (true), ERROR_NEGATIVE_SEEK);
	EXPECT_EQ (stream->getError (false), kFileErrUnexpected);

	stream->clearError ();
	EXPECT_FALSE (stream->hasError ());
	EXPECT_EQ (stream->writeRaw ("x", 1), 0);
	EXPECT_EQ (stream->getError (true), ERROR_ACCESS_DENIED);
	// Setting 0 does not clear the kept error, and a later code does not replace it; only
	// clearError makes room for a new one.
	stream->setError (0);
	stream->setError (ERROR_DISK_FULL);
	EXPECT_EQ (stream->getError (true), ERROR_ACCESS_DENIED);
	close (stream);
}

TEST_F (FileStreams, SetSizeMovesTheEnd)
{
	writeFile ("z.bin", "0123456789");
	FFileStream* stream = open ("z.bin", kOpenRead | kOpenWrite);
	ASSERT_NE (stream, nullptr);
	stream->seek (8, FStreamer::kSeekSet);
	EXPECT_TRUE (stream->setSize (4));
	EXPECT_EQ (stream->getSize (), 4);
	// Cutting the file does not move the position, which may then lie past the end; isAtEnd counts
	// that as the end too.
	EXPECT_EQ (stream->tell (), 8);  // beyond the new end
	EXPECT_TRUE (stream->isAtEnd ());
	// Growing from 4 to 6 adds two zero bytes.
	EXPECT_EQ (static_cast<ISizeableByteStream*> (stream)->setStreamSize (6), kResultOk);
	close (stream);
	// The length is given because a string made from the literal alone would stop at the first
	// zero byte and hold only "0123".
	EXPECT_EQ (readFile ("z.bin"), std::string ("0123\0\0", 6));
}

TEST_F (FileStreams, SetSizeOfAReadingStreamReportsFailure)
{
	writeFile ("z.bin", std::string ("0123\0\0", 6));
	FFileStream* reader = open ("z.bin", kOpenRead);
	ASSERT_NE (reader, nullptr);
	EXPECT_FALSE (reader->setSize (2));
	EXPECT_NE (reader->getError (true), 0);
	// The interface turns the same refusal into a result code, and the size checked below is
	// unchanged.
	EXPECT_EQ (static_cast<ISizeableByteStream*> (reader)->setStreamSize (2), kResultFailed);
	EXPECT_EQ (reader->getSize (), 6);
	close (reader);
}

// Apart from the test above: the error a handle without write access gives.
TEST_F (FileStreams, SetSizeOfAReadingStreamIsDeniedAccess)
{
	writeFile ("z.bin", std::string ("0123\0\0", 6));
	FFileStream* reader = open ("z.bin", kOpenRead);
	ASSERT_NE (reader, nullptr);
	EXPECT_FALSE (reader->setSize (2));
	EXPECT_EQ (reader->getError (true), ERROR_ACCESS_DENIED);
	close (reader);
}

TEST_F (FileStreams, WriteThroughStreamsTakeTheirSizeFromTheEnd)
{
	FFileStream* stream = create ("d.bin", kOpenWrite | kOpenDirect);
	ASSERT_NE (stream, nullptr);
	EXPECT_GT (stream->getSectorSize (), 0u);
	stream->writeRaw ("abcdef", 6);
	stream->seek (2, FStreamer::kSeekSet);
	// Finding the size by way of the end must not disturb the position: the size is 6 and the
	// stream still stands at 2.
	EXPECT_EQ (stream->getSize (), 6);
	EXPECT_EQ (stream->tell (), 2);
	stream->flush ();
	EXPECT_FALSE (stream->hasError ());
	close (stream);

	FFileStream* unbuffered = open ("d.bin", kOpenRead | kOpenDirect);
	ASSERT_NE (unbuffered, nullptr);
	EXPECT_GT (unbuffered->getSectorSize (), 0u);
	close (unbuffered);
}

TEST_F (FileStreams, OnlyWritingStreamsReportTheirClosing)
{
	writeFile ("n.bin", "n");
	auto* recorder = new RecordingFileSystem (nativeFileSystem);
	// Constructing the recorder has already published it; without this the later checks would
	// watch the wrong object.
	ASSERT_EQ (nativeFileSystem, recorder);

	FFileStream* reader = open ("n.bin", kOpenRead);
	ASSERT_NE (reader, nullptr);
	// Released without closeStream, so the destructor has to close the handle. For a stream that
	// only reads, nothing is reported.
	reader->release ();  // destroyed with its handle open
	EXPECT_TRUE (recorder->changes.empty ());

	FFileStream* writer = open ("n.bin", kOpenWrite);
	ASSERT_NE (writer, nullptr);
	writer->release ();
	// Fatal, because the lines below index the first record.
	ASSERT_EQ (recorder->changes.size (), 1u);
	EXPECT_EQ (recorder->changes[0].kind, 1);
	EXPECT_EQ (recorder->changes[0].path, win ("n.bin"));

	// This stream cannot write, but it lets others write, and its close is still reported: the
	// count goes from 1 to 2.
	FFileStream* closed = open ("n.bin", kOpenRead | kOpenShareWrite);
	ASSERT_NE (closed, nullptr);
	// closeStream gives up the reference the open handed out. The extra one keeps the object alive
	// so its state can be checked afterwards.
	closed->addRef ();
	nativeFileSystem->closeStream (closed);  // told once, by the close
	EXPECT_FALSE (closed->isOpen ());
	closed->release ();
	EXPECT_EQ (recorder->changes.size (), 2u);

	// Drops the last reference, and the destructor puts the previous file system back for the
	// tests that follow.
	recorder->release ();
}

TEST_F (FileStreams, ClosedStreamsFromTheRegistryRefuseCopies)
{
	FUnknown* made = ClassFactory::instance ()->createInstance ("FFileStream");
	ASSERT_NE (made, nullptr);
	// The registry hands out the object by its base interface, so it goes through castToCmObject
	// before the cast to the stream class.
	auto* stream = static_cast<FFileStream*> (castToCmObject (made));
	ASSERT_NE (stream, nullptr);
	EXPECT_FALSE (stream->isOpen ());
	EXPECT_EQ (stream->getMode (), 0);
	EXPECT_EQ (stream->getPath (), nullptr);
	EXPECT_EQ (stream->clone (), nullptr);
	char buffer[2];
	// Without a handle a read is a failure, not an empty file, so it answers -1.
	EXPECT_EQ (stream->readRaw (buffer, 2), -1);
	EXPECT_EQ (stream->getError (true), ERROR_INVALID_HANDLE);
	ISizeableByteStream* sizing = nullptr;
	EXPECT_EQ (stream->queryInterface (ISizeableByteStream::iid, reinterpret_cast<void**> (&sizing)), kResultOk);
	// queryInterface adds a reference, which is given back here. The one from the registry is
	// given back through made, which is the same object as stream.
	sizing->release ();
	made->release ();
}

TEST_F (FileStreams, StreamKeepsItsPathAlive)
{
	writeFile ("p.bin", "p");
	auto* path = new FNPath (win ("p.bin").c_str (), FPath::kFile);
	FStream* stream = nativeFileSystem->openStream (path, kOpenRead, nullptr);
	ASSERT_NE (stream, nullptr);
	// One reference is the test's own from new, the other is the stream's.
	EXPECT_EQ (path->getRefCount (), 2);
	path->release ();
	// The test's reference is gone, so the path is reached through the stream, which now holds the
	// only one.
	EXPECT_EQ (static_cast<FFileStream*> (stream)->getPath ()->getName (), ConstString (u"p.bin"));
	close (stream);
}

} // namespace
