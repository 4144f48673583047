/*
 * Runs the network streams over real loopback sockets: a connected client stream and the stream
 * its server accepted, then datagram streams from a sender to a receiver. The fixture connects the
 * pair before a test body runs; the tests then act on one side and check on the other what
 * arrives, how the position counts it, and what is answered at the end of the connection, after
 * close and after abort. Streams are reference counted, so a test that makes its own also releases
 * it. Blocking calls run on a second thread, which is joined before its final answer is checked.
 */
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "nettest.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A client stream connected to a loopback server, and the server's side.
struct StreamPair: ::testing::Test
{
	// The three start as null so that TearDown can tell what was made when an assertion ends SetUp
	// early: googletest then skips the test body but still calls TearDown.
	nettest::LoopbackServer* server = nullptr;
	NStream* client = nullptr;
	NStream* served = nullptr;

	void SetUp () override
	{
		nettest::startUp ();
		server = new nettest::LoopbackServer;
		ASSERT_NE (server->port, 0);
		client = new NStream (true);
		ASSERT_TRUE (client->open ("127.0.0.1", server->port, 6));
		// The client connected first, on this same thread; its connection waits in the listening
		// socket's queue until accept takes it.
		served = server->server->accept ();
		ASSERT_NE (served, nullptr);
	}
	void TearDown () override
	{
		if (client)
			client->release ();
		if (served)
			served->release ();
		delete server;
	}

	// Writes from the server's side and then closes it, so that the client finds these bytes
	// followed by the end of the connection. The length comes from the string, so zero bytes
	// inside it are sent too.
	void sendAndClose (const std::string& bytes)
	{
		EXPECT_EQ (served->writeRaw (bytes.data (), static_cast<int64> (bytes.size ())),
		           static_cast<int64> (bytes.size ()));
		served->close ();
	}
};

using NStreamTest = StreamPair;

TEST_F (NStreamTest, AReadOfMoreThanThePeerSentAnswersWhatCameBeforeTheEnd)
{
	sendAndClose (std::string (40, 'a'));
	char buffer[100];
	// 100 bytes are asked for and 40 come before the end: the short count is the answer, and tell
	// counts what was got, not what was asked for.
	EXPECT_EQ (client->readRaw (buffer, 100), 40);
	EXPECT_EQ (client->tell (), 40);
	EXPECT_EQ (client->readRaw (buffer, 100), 0) << "the connection has ended";
	EXPECT_EQ (client->tell (), 40);
}

TEST_F (NStreamTest, AReadWaitsForEveryByteItAskedFor)
{
	// Six writes of one byte, 10 ms apart, make the data arrive in pieces; the single read of 6
	// must gather them rather than answer the first piece.
	std::thread sender ([&] {
		for (char c : std::string ("abcdef"))
		{
			served->writeRaw (&c, 1);
			Sleep (10);
		}
	});
	char buffer[6];
	// A fatal assertion here would leave the function with the thread still joinable, and its
	// destructor would then end the program.
	EXPECT_EQ (client->readRaw (buffer, 6), 6);
	sender.join ();
	EXPECT_EQ (std::string (buffer, 6), "abcdef");
}

TEST_F (NStreamTest, OpenRecordsConnectionAndAddresses)
{
	EXPECT_TRUE (client->isConnected ());
	EXPECT_EQ (std::string (client->getPeerAddress ().text8 ()), "127.0.0.1");
	// The port comes back in the same byte order in which it was given to open.
	EXPECT_EQ (client->getPeerPort (), server->port);
	EXPECT_EQ (std::string (client->getLocalAddress ().text8 ()), "127.0.0.1");
	EXPECT_NE (client->getLocalPort (), 0);
	EXPECT_TRUE (client->close ());
	EXPECT_FALSE (client->isConnected ());
}

TEST_F (NStreamTest, OpenFailsForAHostThatCannotBeFound)
{
	NStream* stream = new NStream (true);
	// The top-level domain invalid is reserved and does not resolve, so open fails at the lookup
	// without needing a server.
	EXPECT_FALSE (stream->open ("nowhere.invalid", 80, 6));
	EXPECT_FALSE (stream->isConnected ());
	stream->release ();
}

TEST_F (NStreamTest, ReadLineSplitsAtLineFeedsAndDropsTheCarriageReturnBeforeThem)
{
	// The explicit lengths, 35 and 5, keep the zero byte before tail; without its length the
	// second string would be empty.
	sendAndClose (std::string ("first\r\nsecond\n\ncarriage\rinside\r\nnul", 35) + std::string ("\0tail", 5));
	struct Case
	{
		int32 answer;
		const char* line;
	};
	// The answer is the line's length without its ending: 0 is the empty line between two line
	// feeds, -1 says that nothing is left. The carriage return inside a line stays and counts, 8 +
	// 1 + 6 = 15. A zero byte ends a line as a line feed does, and tail is answered although the
	// connection ends without a line feed.
	const Case cases[] = {
	    {5, "first"}, {6, "second"}, {0, ""}, {15, "carriage\rinside"}, {3, "nul"}, {4, "tail"}, {-1, ""},
	};
	for (const Case& c : cases)
	{
		// The old text shows whether readLine really sets the string, also when it answers 0 or
		// -1.
		String line ("stale");
		EXPECT_EQ (client->readLine (line), c.answer) << c.line;
		EXPECT_EQ (std::string (line.text8 ()), c.line);
	}
}

TEST_F (NStreamTest, ReadLineOnAnAbortedStreamAnswersMinusOneAndAnEmptyLine)
{
	// A whole line has been sent before the abort, and still it must not be handed out afterwards.
	served->writeRaw ("line\n", 5);
	client->abort ();
	client->abort ();
	EXPECT_TRUE (client->isAborted ());
	String line ("stale");
	EXPECT_EQ (client->readLine (line), -1);
	EXPECT_TRUE (line.isEmpty ());
}

TEST_F (NStreamTest, ReadLineStopsAtTheLongestLineItTakes)
{
	// The sender has its own thread because a write larger than the socket buffers blocks until
	// the client reads.
	std::thread sender ([&] {
		// The limit counts the line feed: kMaxLineLength - 1 characters and the feed still pass as
		// one line.
		std::string longest (NStream::kMaxLineLength - 1, 'x');
		served->writeRaw ((longest + "\n").data (), NStream::kMaxLineLength);
		std::string tooLong (NStream::kMaxLineLength + 10, 'y');
		served->writeRaw ((tooLong + "\n").data (), static_cast<int64> (tooLong.size () + 1));
		served->close ();
	});
	String line;
	EXPECT_EQ (client->readLine (line), NStream::kMaxLineLength - 1);
	EXPECT_EQ (client->readLine (line), -1) << "no line end within the limit";
	EXPECT_TRUE (line.isEmpty ());
	sender.join ();
}

TEST_F (NStreamTest, AbortFromAnotherThreadEndsABlockingRead)
{
	// The read's answer overwrites -2, so that value means that readRaw has not come back.
	std::atomic<int64> got {-2};
	std::thread reader ([&] {
		char buffer[10];
		got = client->readRaw (buffer, 10);
	});
	// The pause gives the reader time to block in readRaw, so that the abort meets a waiting read.
	Sleep (100);
	EXPECT_EQ (got.load (), -2);
	client->abort ();
	reader.join ();
	EXPECT_EQ (got.load (), 0);
}

TEST_F (NStreamTest, TypedValuesTravelBigEndian)
{
	EXPECT_TRUE (client->writeInt32 (1));
	EXPECT_TRUE (client->writeUInt16 (0x0203));
	EXPECT_TRUE (client->writeDouble (1.0));
	uint8 bytes[14] = {};
	ASSERT_EQ (served->readRaw (bytes, 14), 14);
	// The writes make 4 + 2 + 8 = 14 bytes. The double 1.0 is 0x3FF0000000000000 in IEEE format,
	// hence 3F F0 and six zeros.
	const uint8 expected[14] = {0, 0, 0, 1, 2, 3, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
	EXPECT_EQ (std::vector<uint8> (bytes, bytes + 14), std::vector<uint8> (expected, expected + 14));

	// This round trip would also pass with little-endian on both sides; the raw bytes above are
	// what fix the order.
	EXPECT_TRUE (served->writeUInt32 (0x0A0B0C0D));
	uint32 value = 0;
	EXPECT_TRUE (client->readUInt32 (value));
	EXPECT_EQ (value, 0x0A0B0C0Du);
}

TEST_F (NStreamTest, SeekMovesNothingAndRewindRestartsTheCount)
{
	sendAndClose ("abc");
	char buffer[2];
	ASSERT_EQ (client->readRaw (buffer, 2), 2);
	EXPECT_EQ (client->seek (0, FStreamer::kSeekSet), 0);
	EXPECT_EQ (client->seek (100, FStreamer::kSeekCurrent), 0);
	EXPECT_EQ (client->tell (), 2);
	client->rewind ();
	EXPECT_EQ (client->tell (), 0);
	// The count is back at 0, but a and b have been taken from the connection, so the next byte is
	// c.
	ASSERT_EQ (client->readRaw (buffer, 1), 1);
	EXPECT_EQ (buffer[0], 'c') << "rewinding does not go back on the wire";
}

TEST_F (NStreamTest, TheMonitorGetsACopyOfWhatIsReadAndWritten)
{
	FMemoryStream* monitor = new FMemoryStream;
	client->setMonitor (monitor);
	client->writeRaw ("out", 3);
	served->writeRaw ("in", 2);
	char buffer[2];
	ASSERT_EQ (client->readRaw (buffer, 2), 2);
	client->removeMonitor ();
	client->writeRaw ("late", 4);
	// Both directions land in one copy, in the order of the client's calls: out, then in. The
	// write after removeMonitor is missing from it.
	EXPECT_EQ (std::string (static_cast<const char*> (monitor->getData ()), static_cast<size_t> (monitor->getSize ())),
	           "outin");
	monitor->release ();
}

TEST_F (NStreamTest, WritingAfterCloseFailsAtOnce)
{
	client->close ();
	// A closed stream answers the two directions differently: -1 for a write, 0 for a read, as at
	// the end of a connection.
	EXPECT_EQ (client->writeRaw ("x", 1), -1);
	char buffer[1];
	EXPECT_EQ (client->readRaw (buffer, 1), 0);
}

TEST_F (NStreamTest, IsReadableLooksWithoutWaiting)
{
	EXPECT_FALSE (client->isReadable ());
	served->writeRaw ("x", 1);
	EXPECT_TRUE (client->getSocket ()->select (0, 0));
	EXPECT_TRUE (client->isReadable ());
	NStream* unopened = new NStream (true);
	EXPECT_FALSE (unopened->isReadable ());
	unopened->release ();
}

TEST_F (NStreamTest, ACopyStartsWithoutTheConnection)
{
	served->writeRaw ("ab", 2);
	char buffer[1];
	ASSERT_EQ (client->readRaw (buffer, 1), 1);
	// The copy takes over the position and the peer's port but not the socket, so releasing it
	// cannot end the connection that client still reads from.
	NStream* copy = client->clone ();
	EXPECT_EQ (copy->getSocket (), nullptr);
	EXPECT_EQ (copy->tell (), 1);
	EXPECT_EQ (copy->getPeerPort (), server->port);
	copy->release ();
	ASSERT_EQ (client->readRaw (buffer, 1), 1) << "the copy's end left the connection open";
	EXPECT_EQ (buffer[0], 'b');
}

TEST_F (NStreamTest, StreamsAreMadeByNameAndClassID)
{
	for (const char8* name : {"NStream", "NUDPStream", "NBroadcastStream", "FUrlStream"})
	{
		FUnknown* made = ClassFactory::instance ()->createInstance (name);
		ASSERT_NE (made, nullptr) << name;
		// static_cast checks nothing at run time; the isA that follows confirms that the object is
		// of the class asked for.
		auto* stream = static_cast<FStream*> (static_cast<FObject*> (made));
		EXPECT_TRUE (stream->isA (name));
		stream->release ();
	}
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (NStream::cid);
	ASSERT_NE (made, nullptr);
	EXPECT_TRUE (static_cast<FObject*> (made)->isA ("NStream"));
	made->release ();
}

// A receiver bound to a port the system chose.
struct Receiver
{
	NBroadcastStream* stream = new NBroadcastStream (NBroadcastStream::kReceiver);
	uint16 port = 0;

	Receiver ()
	{
		// Port 0 lets the system choose a free port, which is then read back from the socket. If
		// open fails, port stays 0, and a test can tell by that.
		if (stream->open (static_cast<uint16> (0)))
		{
			uint32 address = 0;
			stream->getSocket ()->getLocalAddress (address, port);
		}
	}
	~Receiver () { stream->release (); }
};

using NBroadcastStreamTest = StreamPair;

TEST_F (NBroadcastStreamTest, AReceiverReadsOneDatagramAndNotesItsSender)
{
	Receiver receiver;
	ASSERT_NE (receiver.port, 0);

	NUDPStream* sender = new NUDPStream (true);
	ASSERT_TRUE (sender->open ("127.0.0.1", receiver.port, 0));
	EXPECT_EQ (sender->writeRaw ("hello", 5), 5);
	EXPECT_EQ (sender->writeRaw ("again", 5), 5);

	char buffer[16] = {};
	// Two datagrams were sent and the buffer has room for both, yet a read answers one of them: 5,
	// not 10.
	EXPECT_EQ (receiver.stream->readRaw (buffer, sizeof (buffer)), 5);
	EXPECT_EQ (std::string (buffer, 5), "hello");
	EXPECT_EQ (std::string (receiver.stream->getPeerAddress ().text8 ()), "127.0.0.1");
	// The receiver keeps the sender's port in network byte order, unlike a connected stream, hence
	// the htons on the sender's own port.
	EXPECT_EQ (receiver.stream->getPeerPort (), htons (sender->getLocalPort ())) << "as it arrived";
	EXPECT_EQ (receiver.stream->tell (), 0);
	EXPECT_EQ (receiver.stream->readRaw (buffer, sizeof (buffer)), 5);
	sender->release ();
}

TEST_F (NBroadcastStreamTest, UsedInTheWrongDirectionItMovesNothing)
{
	Receiver receiver;
	EXPECT_EQ (receiver.stream->writeRaw ("x", 1), 0);

	NBroadcastStream* sender = new NBroadcastStream (NBroadcastStream::kSender);
	ASSERT_TRUE (sender->open (receiver.port));
	char buffer[4];
	EXPECT_EQ (sender->readRaw (buffer, 4), 0);
	String line ("stale");
	// Reading a line from a sender answers 0, not the -1 of an aborted connection.
	EXPECT_EQ (sender->readLine (line), 0);
	EXPECT_TRUE (sender->close ());
	EXPECT_FALSE (sender->setText ("text"));
	sender->release ();
}

TEST_F (NBroadcastStreamTest, AbortEndsAReceiverThatWaits)
{
	Receiver receiver;
	std::atomic<int64> got {-2};
	std::thread reader ([&] {
		char buffer[8];
		got = receiver.stream->readRaw (buffer, 8);
	});
	Sleep (100);
	EXPECT_EQ (got.load (), -2);
	receiver.stream->abort ();
	// receiver is released when the test returns, so the thread that reads from it must have ended
	// by then.
	reader.join ();
	EXPECT_EQ (got.load (), 0);
}

TEST_F (NBroadcastStreamTest, TwoReceiversCannotShareAPort)
{
	Receiver first;
	NBroadcastStream* second = new NBroadcastStream (NBroadcastStream::kReceiver);
	// The first receiver still holds the port, so the second open has to fail.
	EXPECT_FALSE (second->open (first.port));
	second->release ();
}

} // namespace
