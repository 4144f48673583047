/*
 * Runs the network messenger against real loopback sockets: datagrams announce and retire peers,
 * stream connections carry messages to named targets, and the results are posted to recorders. The
 * fixture makes a new messenger with a listener for each test and afterwards puts the process-wide
 * resolver, broadcast and lookup settings back. A typical test calls start, plays the remote side
 * with sendDatagram, writeConnection or a raw socket, and then waits in pumpUntil, because
 * delivery is asynchronous. Other tests need no running receiver and call parseDatagram, the peer
 * list or the static lookups directly.
 */
#include "base/fclassregistry.h"
#include "gui/app/uapp.h"
#include "messengertest.h"
#include "net/furl.h"
#include "net/nmessenger.h"
#include "net/nurlmsghandler.h"
#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace nmessenger_test {

using namespace messengertest;

namespace {

// The process messenger forwards a named message only through the
// process-wide network messenger: while none is made, nothing reaches the
// network.
TEST (NMessenger, NoneExistsUntilOneIsMade)
{
	// Holds as long as no messenger is alive anywhere in the process, so a test that leaks one
	// would make this fail if it ran earlier.
	EXPECT_EQ (NMessenger::getMessenger (), nullptr);
}

TEST (NMessenger, TheFirstMadeIsTheProcessWideOneWhileItLives)
{
	NMessenger* first = new NMessenger;
	EXPECT_EQ (NMessenger::getMessenger (), first);
	NMessenger* second = new NMessenger;
	EXPECT_EQ (NMessenger::getMessenger (), first);

	// The second goes first on purpose: releasing it while the first still lives is what shows
	// that its destruction leaves the first one's registration alone.
	second->release ();
	EXPECT_EQ (NMessenger::getMessenger (), first) << "only the stored messenger clears the pointer";
	first->release ();
	EXPECT_EQ (NMessenger::getMessenger (), nullptr);
}

TEST (NMessenger, IsMadeByClassName)
{
	FUnknown* made = ClassFactory::instance ()->createInstance ("NMessenger");
	ASSERT_NE (made, nullptr);
	// The cast goes down by way of FObject and is unchecked; the kind test that follows is what
	// confirms the class.
	NMessenger* messenger = static_cast<NMessenger*> (static_cast<FObject*> (made));
	EXPECT_TRUE (messenger->isKindOf ("NMessenger", false));
	EXPECT_EQ (NMessenger::getMessenger (), messenger);
	messenger->release ();
	EXPECT_EQ (NMessenger::getMessenger (), nullptr);
}

//------------------------------------------------------------------------------
// A messenger with a listener, on a host named HERE.TEST whose broadcasts stay
// on the loopback network.

constexpr const char8* kHello = "pock...pock...ZELMORITH ";

// Waits for a connection to the server; null when none came in time.
NStream* acceptWithin (NServer* server, uint32 milliseconds = 10000)
{
	// Select with 0 as its first argument waits for readability, which on a listening socket means
	// a waiting connection, so the accept after it need not block. Pass a time of at least 1,
	// since select takes 0 as no time limit. The caller releases the returned stream.
	if (!server->getSocket ().select (0, milliseconds))
		return nullptr;
	return server->accept ();
}

struct MessengerTest: ::testing::Test
{
	// TearDown works on whatever this points to at the end, so a test that replaces the messenger
	// must release the old one and leave a live one here.
	NMessenger* messenger = nullptr;
	Recorder* listener = nullptr;

	void SetUp () override
	{
		nettest::startUp ();
		winposix::testing::keepBroadcastsOnLoopback (true);
		// This name goes out in the messenger's hello and is also how it tells its own datagrams
		// from those of other hosts, so it has to be set before a test starts the messenger or
		// parses a datagram.
		winposix::testing::setHostName ("HERE.TEST");
		messenger = new NMessenger;
		listener = new Recorder;
		messenger->addListener (listener);
	}

	void TearDown () override
	{
		// Detaching comes first, while both objects are certainly alive. The resolver settings
		// follow after the messenger's release, so whatever it still does on its way out sees the
		// test's host name.
		messenger->removeListener (listener);
		messenger->release ();
		listener->release ();
		winposix::testing::setHostName (nullptr);
		// Clearing also drops the loopback name, which later tests connect by, so it has to be
		// added again.
		winposix::testing::clearHostAddresses ();
		winposix::testing::addHostAddress (nettest::kLoopbackName, "127.0.0.1");  // as start-up gave it
		winposix::testing::keepBroadcastsOnLoopback (false);
		// The switch is static and outlives the messenger. A start with the reverse check can turn
		// it off, and host name lookups in later tests would then fail.
		NMessenger::setResolvingHostNames (true);
	}

	// Starts listening on a message port the system chooses.
	bool start (uint16 broadcastPort = 0, bool checkReverseLookup = false)
	{
		// With 0 as message port the real one is known only after start, through getPort. A test
		// that sends or reads datagrams itself must pass its own broadcastPort, because the one
		// picked here is not handed back.
		messenger->setListenPorts (0, broadcastPort ? broadcastPort : freePort (SOCK_DGRAM));
		return messenger->start (checkReverseLookup);
	}
};

TEST_F (MessengerTest, AHelloAnnouncesEachAddressOfTheNewcomerWhichIsAddedAndAnswered)
{
	// Plays the announced program: its port goes into the hello, so the messenger's answers arrive
	// as connections here.
	nettest::LoopbackServer newcomer;
	ASSERT_NE (newcomer.port, 0);
	uint16 broadcastPort = freePort (SOCK_DGRAM);
	ASSERT_TRUE (start (broadcastPort));
	std::string port = std::to_string (newcomer.port);

	// A datagram sent before the receiver is running would simply be lost, so the test first makes
	// sure that the listener hears something on this port.
	ASSERT_TRUE (waitUntilHeard (listener, broadcastPort));
	// Late probes may still come in between: only the announcements count.
	auto announcements = [&] {
		std::vector<FMessage*> found;
		for (size_t i = 0; i < listener->count (); i++)
			if (listener->at (i)->isMessage ("kNetAvailableMessage"))
				found.push_back (listener->at (i));
		return found;
	};

	// The fields after the greeting are program name, version, port, host and then the addresses.
	// A space separates fields, so an underscore stands for a space inside one: My_App is
	// announced as "My App". Two addresses give two announcements with the same port.
	ASSERT_TRUE (sendDatagram (broadcastPort, kHello + std::string ("My_App 1.0 ") + port + " STUDIO 127.0.0.5 127.0.0.7"));
	ASSERT_TRUE (pumpUntil ([&] { return announcements ().size () >= 2; }));

	FMessage* first = announcements ()[0];
	EXPECT_TRUE (first->isMessage ("kNetAvailableMessage"));
	EXPECT_EQ (text (first, "kNetProgramName"), "My App");
	EXPECT_EQ (text (first, "kNetProgramVersion"), "1.0");
	EXPECT_EQ (first->getInt64 ("kMsgRemotePort"), newcomer.port);
	EXPECT_EQ (text (first, "Sender"), "STUDIO");
	EXPECT_EQ (text (first, "kMsgRemoteIPAddr"), "127.0.0.5");
	FMessage* second = announcements ()[1];
	EXPECT_EQ (text (second, "kNetProgramName"), "My App");
	EXPECT_EQ (second->getInt64 ("kMsgRemotePort"), newcomer.port);
	EXPECT_FALSE (second->hasAttribute ("Sender"));
	EXPECT_EQ (text (second, "kMsgRemoteIPAddr"), "127.0.0.7");

	EXPECT_TRUE (messenger->hasPeer ("127.0.0.5", newcomer.port));
	EXPECT_TRUE (messenger->hasPeer ("127.0.0.7", newcomer.port));
	// Each address is told the messenger's own message port.
	for (int i = 0; i < 2; i++)
	{
		// Both peers share one port, so both answers come in at this server as separate
		// connections. The checks hold for either, whichever address it was meant for.
		NStream* answer = acceptWithin (newcomer.server);
		ASSERT_NE (answer, nullptr) << "answer " << i;
		ReadConnection read;
		EXPECT_TRUE (read.readFrom (answer));
		EXPECT_EQ (read.targetText (), "kNetMessengerName");
		EXPECT_EQ (read.reserved, 0);
		ASSERT_NE (read.message, nullptr);
		EXPECT_TRUE (read.message->isMessage ("kSendHalloMsg"));
		EXPECT_EQ (read.message->getInt64 ("msgPort"), messenger->getPort ());
		answer->release ();
	}
	// The messenger's own hello came back too and made nothing.
	EXPECT_EQ (announcements ().size (), 2u);
}

TEST_F (MessengerTest, AnAnswerToItsHelloAddsTheAnsweringInstance)
{
	ASSERT_TRUE (start ());
	FMessage* answer = new FMessage ("kSendHalloMsg");
	answer->setInt64 ("msgPort", 4321);
	// This target name reaches the messenger itself; no test registers it. The port 4321 is only
	// noted, so nothing has to listen there.
	ASSERT_TRUE (writeConnection (messenger->getPort (), "kNetMessengerName", 0, answer));
	answer->release ();
	EXPECT_TRUE (pumpUntil ([&] { return messenger->hasPeer ("127.0.0.1", 4321); }))
	    << "the connection's peer address with the port the answer names";
}

// Datagrams that make no message; the last case shows that white space around
// a hello is trimmed first.
TEST_F (MessengerTest, DatagramsThatAreNoValidHelloFromAnotherHostMakeNoMessage)
{
	struct Case
	{
		const char* datagram;
		bool posted;
	};
	// The silent cases in order: greeting in capitals, text before the greeting, port 0, a
	// negative port, a port that is no number, no host, a bye with shifted fields, the messenger's
	// own host name in small letters, and no greeting at all.
	const Case cases[] = {
	    {"POCK...POCK...ZELMORITH My_App 1.0 6991 STUDIO 127.0.0.5", false},
	    {"x pock...pock...ZELMORITH My_App 1.0 6991 STUDIO 127.0.0.5", false},
	    {"pock...pock...ZELMORITH My_App 1.0 0 STUDIO 127.0.0.5", false},
	    {"pock...pock...ZELMORITH My_App 1.0 -7 STUDIO 127.0.0.5", false},
	    {"pock...pock...ZELMORITH My_App 1.0 port STUDIO 127.0.0.5", false},
	    {"pock...pock...ZELMORITH My_App 1.0 6991", false},
	    {"bye bye My_App 1.0 6991 STUDIO", false},  // the space shifts the fields: the port field is "1.0"
	    {"pock...pock...ZELMORITH My_App 1.0 6991 here.test 127.0.0.5", false},
	    {"hello there", false},
	    {" \t pock...pock...ZELMORITH My_App 1.0 6991 STUDIO 127.0.0.5\r\n", true},
	};
	for (const Case& c : cases)
	{
		// The length includes the closing zero, as in the datagrams the messenger sends. Since
		// nothing was started, no received datagram can add a post between this call and the
		// check.
		messenger->parseDatagram (c.datagram, static_cast<int32> (std::strlen (c.datagram)) + 1, "127.0.0.3", 1);
		EXPECT_EQ (gMessenger->hasPosted (listener), c.posted) << c.datagram;
		// The loop does not pump, so posts stay queued; without this clearing, a message from one
		// case would count for the next one.
		gMessenger->removePosted (listener);
		gMessenger->removePosted (messenger);
	}
}

TEST_F (MessengerTest, AByeRemovesThePeerAtTheAddressItNamesOrFindsOrCameFrom)
{
	winposix::testing::addHostAddress ("STUDIO", "127.0.0.9");
	struct Case
	{
		const char* datagram;
		const char* address;
	};
	const Case cases[] = {
	    {"bye byeMy_App 1.0 6991 STUDIO 127.0.0.5", "127.0.0.5"},
	    {"bye byeMy_App 1.0 6991 STUDIO", "127.0.0.9"},          // the forward lookup of the host
	    {"bye byeMy_App 1.0 6991 gone.invalid", "127.0.0.3"},  // the datagram's sender
	};
	// Index of the next unread message. Each case is expected to add exactly one, so case n reads
	// entry n, counted from 0.
	size_t seen = 0;
	for (const Case& c : cases)
	{
		messenger->addPeer (c.address, 6991);
		messenger->parseDatagram (c.datagram, static_cast<int32> (std::strlen (c.datagram)) + 1, "127.0.0.3", 1);
		ASSERT_TRUE (pumpUntil ([&] { return listener->count () > seen; })) << c.datagram;
		FMessage* bye = listener->at (seen++);
		EXPECT_TRUE (bye->isMessage ("kNetByeByeMessage"));
		EXPECT_EQ (text (bye, "kNetProgramName"), "My App");
		EXPECT_EQ (text (bye, "kMsgRemoteIPAddr"), c.address) << c.datagram;
		EXPECT_FALSE (messenger->hasPeer (c.address, 6991)) << c.datagram;
	}
}

TEST_F (MessengerTest, APeerIsKeptOnceForEachAddressTextAndPort)
{
	messenger->addPeer ("10.0.0.5", 6991);
	messenger->addPeer ("10.0.0.5", 6991);
	EXPECT_EQ (messenger->getPeerCount (), 1);
	messenger->addPeer ("10.0.0.5", 6992);
	EXPECT_EQ (messenger->getPeerCount (), 2);

	// Both texts could be read as the same address, but this one matches no entry. Whoever removes
	// a peer must use the text it was added with.
	messenger->removePeer ("010.0.0.5", 6991);
	EXPECT_EQ (messenger->getPeerCount (), 2) << "the address text is compared exactly";
	messenger->removePeer ("10.0.0.5", 6991);
	EXPECT_FALSE (messenger->hasPeer ("10.0.0.5", 6991));
	EXPECT_TRUE (messenger->hasPeer ("10.0.0.5", 6992));
}

// The message target of these tests in the receiving process.
struct Target
{
	Recorder* recorder = new Recorder;
	const char8* name;

	// The name pointer is kept, not copied, and the destructor needs it again, so pass a literal
	// or text that outlives the object.
	explicit Target (const char8* name) : name (name) { gMessenger->registerTarget (name, recorder); }
	~Target ()
	{
		// The name is taken away before the recorder is released, so that a message arriving late
		// finds no target instead of a recorder that may be gone.
		gMessenger->unregisterTarget (name);
		recorder->release ();
	}

	// Gives the first recorded message with this id, or null while none has come, which lets
	// pumpUntil use it as a condition. The recorder keeps the message; callers do not release it.
	FMessage* find (const char8* id)
	{
		for (size_t i = 0; i < recorder->count (); i++)
			if (recorder->at (i)->isMessage (id))
				return recorder->at (i);
		return nullptr;
	}
};

TEST_F (MessengerTest, MessagesReachTheNamedTargetByZlnpUrlAndThroughThePeers)
{
	Target target ("MessengerTestTarget");
	ASSERT_TRUE (start ());

	FMessage* direct = new FMessage ("Direct");
	direct->setString ("Text", u"hello");
	direct->setInt64 ("Count", 3);
	// The URL names the messenger's own port, so the message leaves through a real connection and
	// comes back to the same process.
	FUrl url (u"zlnp", u"127.0.0.1", messenger->getPort (), u"", u"", u"");
	messenger->sendTo (url, "MessengerTestTarget", direct);
	direct->release ();

	// Makes the messenger its own peer. The post below then arrives once locally and once over the
	// network; together with Direct that makes the 3 messages waited for.
	messenger->addPeer ("127.0.0.1", messenger->getPort ());
	FMessage* forwarded = new FMessage ("Forwarded");
	gMessenger->postTo ("MessengerTestTarget", forwarded, true);

	ASSERT_TRUE (pumpUntil ([&] { return target.find ("Direct") && target.recorder->count () >= 3; }));
	FMessage* got = target.find ("Direct");
	EXPECT_EQ (text (got, "Text"), "hello");
	EXPECT_EQ (got->getInt64 ("Count"), 3);
	EXPECT_EQ (text (got, "kMsgRemoteIPAddr"), "127.0.0.1");
	// This is the port of the sending end of the connection, which the system picks, so only its
	// presence can be checked.
	EXPECT_NE (got->getInt64 ("kMsgRemotePort"), 0);
	EXPECT_FALSE (got->hasAttribute ("iTcK")) << "no tick source";
	// Posted here and, through the peer that is this messenger, once more.
	int forwards = 0;
	for (size_t i = 0; i < target.recorder->count (); i++)
		forwards += target.recorder->at (i)->isMessage ("Forwarded") ? 1 : 0;
	EXPECT_EQ (forwards, 2);
}

// Gives the ticks 0 (not stamped on arrival), then 7, 8, ...
class CountingTicks: public NTickSource
{
public:
	// Hands out 0, 1, 2 and so on, since next++ yields the value before raising it. The counter is
	// atomic because sending and receiving may ask from different threads.
	bool getTick (int64& tick) override
	{
		tick = next++;
		return true;
	}
	std::atomic<int64> next {0};
};

TEST_F (MessengerTest, ATickSourceStampsSentAndReceivedMessages)
{
	Target target ("MessengerTestTarget");
	ASSERT_TRUE (start ());
	auto* ticks = new CountingTicks;
	messenger->setTickSource (ticks);
	EXPECT_EQ (messenger->getTickSource (), ticks);

	FMessage* message = new FMessage ("Stamped");
	FUrl url (u"zlnp", u"127.0.0.1", messenger->getPort (), u"", u"", u"");
	// Sending stamps oTcK and receiving stamps iTcK, each with one call to the source. The test
	// keeps its own reference to the message so that it can look at the original after delivery.
	messenger->sendTo (url, "MessengerTestTarget", message);
	ASSERT_TRUE (pumpUntil ([&] { return target.recorder->count () == 1; }));
	FMessage* got = target.recorder->at (0);
	EXPECT_FALSE (message->hasAttribute ("oTcK")) << "the caller's message stays as it was";
	EXPECT_EQ (got->getInt64 ("oTcK") + got->getInt64 ("iTcK"), 1) << "0 and 1 in either order";
	message->release ();

	// The source is taken out before the test gives up its reference, so the messenger is not left
	// asking an object that may be gone.
	messenger->setTickSource (nullptr);
	ticks->release ();
}

// A class that a message must not make when it comes from the network.
class WireProbe: public CmObject
{
public:
	DECLARE_CMCLASS (WireProbe, CmObject)
	WireProbe () { made++; }
	// Counts every construction, including the one the test itself does to fill its message.
	static std::atomic<int> made;
};

std::atomic<int> WireProbe::made {0};
// Gives the class a name and a function that creates it. Without a creator no reader could make a
// probe from the wire, and an unchanged count would prove nothing.
MetaClass WireProbe::metaClass ("MessengerWireProbe", &createFObject<WireProbe>, nullptr, &CmObject::metaClass);

TEST_F (MessengerTest, ConnectionsWithAReservedValueOrAnObjectOfAnotherClassPostNothing)
{
	Target target ("MessengerTestTarget");
	ASSERT_TRUE (start ());
	uint16 port = messenger->getPort ();

	FMessage* reserved = new FMessage ("Reserved");
	// The receiver may close the connection before the message is written.
	writeConnection (port, "MessengerTestTarget", 1, reserved);
	reserved->release ();

	FMessage* probing = new FMessage ("Probing");
	probing->setObject ("Probe", new WireProbe, true);
	probing->setString ("Text", u"after the probe");
	// Taken after the probe above has counted itself, so a later rise can only come from an object
	// made while reading.
	int before = WireProbe::made.load ();
	writeConnection (port, "MessengerTestTarget", 0, probing);
	probing->release ();

	// Serves as control and end mark: it uses the same port and target with reserved value 0 and a
	// plain text, so its arrival shows that the target works and that the refusals lie in the
	// other two messages.
	FMessage* plain = new FMessage ("Plain");
	plain->setString ("Text", u"texts may come");
	EXPECT_TRUE (writeConnection (port, "MessengerTestTarget", 0, plain));
	plain->release ();

	// One connection after the other: once the last is posted, the others were read.
	ASSERT_TRUE (pumpUntil ([&] { return target.recorder->count () >= 1; }));
	EXPECT_EQ (target.recorder->count (), 1u);
	EXPECT_TRUE (target.recorder->at (0)->isMessage ("Plain"));
	EXPECT_EQ (text (target.recorder->at (0), "Text"), "texts may come");
	EXPECT_EQ (WireProbe::made.load (), before) << "no object of another class was made";
}

TEST_F (MessengerTest, AMessageForAnUnregisteredNameIsDropped)
{
	Target target ("MessengerTestTarget");
	ASSERT_TRUE (start ());
	// Writing succeeds although nobody has this name: the sender gets no word of the drop, which
	// happens in the receiver.
	FMessage* lost = new FMessage ("Lost");
	EXPECT_TRUE (writeConnection (messenger->getPort (), "NobodyHere", 0, lost));
	lost->release ();
	// Gives the wait something to end on; waiting for a message that must not come would always
	// cost the full time-out.
	FMessage* found = new FMessage ("Found");
	EXPECT_TRUE (writeConnection (messenger->getPort (), "MessengerTestTarget", 0, found));
	found->release ();
	ASSERT_TRUE (pumpUntil ([&] { return target.recorder->count () >= 1; }));
	EXPECT_EQ (target.recorder->count (), 1u);
	EXPECT_FALSE (gMessenger->hasPosted ());
}

// Counts the thread objects made.
struct ThreadCounter: IThreadObserver
{
	std::atomic<int> made {0};
	void threadCreated (FThread*) override { made++; }
	void threadDestroyed (FThread*) override {}
};

TEST_F (MessengerTest, StartingTwiceStartsNothingMoreAndAfterCloseStartsAgain)
{
	ASSERT_TRUE (start ());
	uint16 port = messenger->getPort ();
	ThreadCounter counter;
	// Set after the first start, so only threads made by the second call count, and removed again
	// before the counter goes out of scope.
	FThread::setObserver (&counter);
	EXPECT_TRUE (messenger->start (false));
	FThread::setObserver (nullptr);
	EXPECT_EQ (counter.made.load (), 0);
	EXPECT_EQ (messenger->getPort (), port);

	messenger->close ();
	// Asks for port 0 again, so the new port may differ from the first one; the test therefore
	// checks only that there is one.
	EXPECT_TRUE (start ());
	EXPECT_NE (messenger->getPort (), 0);
}

TEST_F (MessengerTest, CloseEndsAConnectionThatStopsHalfWay)
{
	ASSERT_TRUE (start ());
	// A raw socket lets the record break off midway. The length before the target name takes four
	// bytes, so after two the receiver is left waiting for the rest.
	NSocket* idle = new NSocket;
	ASSERT_EQ (idle->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
	ASSERT_EQ (idle->connect ("127.0.0.1", messenger->getPort ()), kSocketOk);
	EXPECT_EQ (idle->send ("\0\0", 2), 2);  // half of the target name's length
	FThread::sleep (100);  // lets the receiver reach its read
	messenger->close ();   // without ending that read it would wait for ever
	char byte = 0;
	// This read blocks until the other side closes. An orderly close gives 0 and a reset gives a
	// negative value; both count as closed.
	EXPECT_LE (idle->receive (&byte, 1), 0) << "the receiver closed the connection";
	idle->release ();
}

// One peer stops inside its record and stays connected; the receiver gives up
// on it, so a second peer's message still arrives, and the silent peer's
// connection is closed.
TEST_F (MessengerTest, APeerThatStopsHalfWayDoesNotHoldUpTheOthers)
{
	Target target ("MessengerTestTarget");
	ASSERT_TRUE (start ());
	NSocket* silent = new NSocket;
	ASSERT_EQ (silent->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
	ASSERT_EQ (silent->connect ("127.0.0.1", messenger->getPort ()), kSocketOk);
	EXPECT_EQ (silent->send ("\0\0", 2), 2);  // half of the target name's length
	FThread::sleep (100);  // lets the receiver reach its read

	FMessage* message = new FMessage ("AfterTheSilentOne");
	EXPECT_TRUE (writeConnection (messenger->getPort (), "MessengerTestTarget", 0, message));
	message->release ();
	// The longer limit leaves time for the receiver to give up on the silent peer first; a limit
	// below that patience would fail the test without cause.
	ASSERT_TRUE (pumpUntil ([&] { return target.recorder->count () >= 1; }, 15000));
	EXPECT_TRUE (target.recorder->at (0)->isMessage ("AfterTheSilentOne"));

	char byte = 0;
	EXPECT_LE (silent->receive (&byte, 1), 0) << "the receiver closed the silent connection";
	silent->release ();
}

// A peer that keeps sending its record a byte at a time stays within the
// receive limits for long; a second peer's message still arrives meanwhile.
TEST_F (MessengerTest, APeerThatTricklesItsRecordDoesNotHoldUpTheOthers)
{
	Target target ("MessengerTestTarget");
	ASSERT_TRUE (start ());
	NSocket* trickler = new NSocket;
	ASSERT_EQ (trickler->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
	ASSERT_EQ (trickler->connect ("127.0.0.1", messenger->getPort ()), kSocketOk);
	// A target name of 200 bytes, sent a byte every 250 ms: 50 s in all.
	EXPECT_EQ (trickler->send ("\0\0\0\xC8", 4), 4);
	std::atomic<bool> done {false};
	std::atomic<bool> connected {true};
	// Sends one byte per round until all 200 are out, the main thread sets done, or a send fails.
	// A failed send clears connected, which records that the receiver dropped the trickler.
	std::thread trickling ([&] {
		for (int i = 0; i < 200 && !done; i++)
		{
			FThread::sleep (250);
			if (trickler->send ("a", 1) != 1)
			{
				connected = false;
				return;
			}
		}
	});

	FThread::sleep (300);  // lets the receiver take the trickler first
	FMessage* message = new FMessage ("PastTheTrickler");
	EXPECT_TRUE (writeConnection (messenger->getPort (), "MessengerTestTarget", 0, message));
	message->release ();
	// The limit of 25 s is half of the 50 s the name takes, so a delivery within it cannot be due
	// to the trickler having finished.
	bool delivered = pumpUntil ([&] { return target.recorder->count () >= 1; }, 25000);
	// Read before done is set, so it describes the connection at delivery and not after the
	// clean-up.
	bool stillConnected = connected.load ();
	done = true;
	// The thread uses the socket and the local flags by reference, so it must end before either
	// goes away. Up to here the checks are EXPECTs, because an ASSERT would return past the join,
	// and destroying a joinable std::thread ends the process.
	trickling.join ();
	trickler->release ();

	ASSERT_TRUE (delivered);
	EXPECT_TRUE (target.recorder->at (0)->isMessage ("PastTheTrickler"));
	EXPECT_TRUE (stillConnected) << "delivered while the trickler was still being read";
}

TEST_F (MessengerTest, AMessagePortInUseIsAnnouncedAs65535)
{
	// Holds its port until the end of the test, so the messenger cannot listen there, while the
	// broadcast port it gets is free.
	nettest::LoopbackServer taken;
	messenger->setListenPorts (taken.port, freePort (SOCK_DGRAM));
	EXPECT_FALSE (messenger->start (false));
	EXPECT_EQ (messenger->getPort (), NMessenger::kNoMessagePort);
}

TEST_F (MessengerTest, StartSendsAHelloAndCloseAByeWithTheIdentification)
{
	// The hello is built from this name and version, so both have to be set before start sends it.
	UApplication::setApplicationName (u"Upload Tool");
	UApplication::setVersion (u"2.1 beta", nullptr);
	// This receiver holds the port first, as another instance on this machine would.
	uint16 broadcastPort = freePort (SOCK_DGRAM);
	auto* other = new NBroadcastStream (NBroadcastStream::kReceiver);
	ASSERT_TRUE (other->open (broadcastPort));
	// Keeps all received bytes, closing zero included, which is why the expected texts end in
	// '\0'. The texts in brackets equal no datagram and show in the failure message what went
	// wrong.
	auto readText = [&] () -> std::string {
		char buffer[1024] = {};
		if (!other->getSocket ()->select (0, 10000))
			return "(none)";
		int64 count = other->readRaw (buffer, sizeof (buffer));
		return count > 0 ? std::string (buffer, static_cast<size_t> (count)) : "(failed)";
	};

	ASSERT_TRUE (start (broadcastPort));
	std::string identification = "Upload_Tool 2.1_beta " + std::to_string (messenger->getPort ()) + " HERE.TEST 127.0.0.1";
	EXPECT_EQ (readText (), kHello + identification + std::string (1, '\0'));
	messenger->close ();
	// No space follows "bye bye", whereas the hello's greeting ends in one. The parser expects the
	// same difference.
	EXPECT_EQ (readText (), "bye bye" + identification + std::string (1, '\0'));
	other->release ();
}

TEST_F (MessengerTest, TheNameServerPostsTheHostNameOfAnAddress)
{
	winposix::testing::addHostAddress ("named.test", "127.0.0.44");
	auto* requester = new Recorder;
	// Lookups work without start. Each request posts one result to its requester, which must stay
	// alive until both have been pumped.
	messenger->requestHostName ("127.0.0.44", requester);
	messenger->requestHostName ("no address", requester);
	ASSERT_TRUE (pumpUntil ([&] { return requester->count () == 2; }));
	EXPECT_TRUE (requester->at (0)->isMessage ("IpToNameResult"));
	EXPECT_EQ (text (requester->at (0), "IP"), "127.0.0.44");
	EXPECT_EQ (text (requester->at (0), "Host"), "named.test");
	EXPECT_EQ (text (requester->at (1), "Host"), "no address") << "the text itself when nothing is found";
	requester->release ();
}

TEST_F (MessengerTest, StartWithReverseCheckSwitchesReverseLookupsOffOnlyWhenTheOwnAddressHasNoName)
{
	winposix::testing::setHostName ("NAMED.TEST");
	winposix::testing::addHostAddress ("NAMED.TEST", "127.0.0.45");
	ASSERT_TRUE (start (0, true));
	EXPECT_TRUE (NMessenger::isResolvingHostNames ());
	messenger->close ();

	// The second half needs a messenger that has not been started yet. The listener is not added
	// to it, as nothing here reads posted messages.
	messenger->release ();
	messenger = new NMessenger;
	winposix::testing::setHostName ("LONELY.TEST");
	// The name leads to the address but the address to no name, which is the condition for
	// switching the lookups off.
	winposix::testing::addForwardOnlyHostAddress ("LONELY.TEST", "127.0.0.46");
	ASSERT_TRUE (start (0, true));
	EXPECT_FALSE (NMessenger::isResolvingHostNames ());
	String name;
	// This address still has the name NAMED.TEST in the resolver, so getting the bare address back
	// comes from the switch and not from a missing entry.
	EXPECT_FALSE (NMessenger::resolveHostName ("127.0.0.45", name)) << "for the rest of the process";
	EXPECT_EQ (std::string (name.text8 ()), "127.0.0.45");
}

TEST (NMessenger, ResolvesAddressesAndNamesOnItsOwn)
{
	nettest::startUp ();
	winposix::testing::addHostAddress ("both.test", "127.0.0.47");
	String address;
	EXPECT_TRUE (NMessenger::resolveHostAddress ("both.test", address));
	EXPECT_EQ (std::string (address.text8 ()), "127.0.0.47");
	EXPECT_FALSE (NMessenger::resolveHostAddress ("nothing.invalid", address));
	String name;
	EXPECT_TRUE (NMessenger::resolveHostName ("127.0.0.47", name));
	EXPECT_EQ (std::string (name.text8 ()), "both.test");
	// The output is filled even when the answer is false: it then holds the text passed in, so a
	// caller can show it either way.
	EXPECT_FALSE (NMessenger::resolveHostName ("both.test", name)) << "no address text";
	EXPECT_EQ (std::string (name.text8 ()), "both.test");
	winposix::testing::clearHostAddresses ();
	winposix::testing::addHostAddress (nettest::kLoopbackName, "127.0.0.1");  // as start-up gave it
}

TEST (NUrlMsgHandler, ServesZlnpUrlsAndGivesThemTheMessagePort)
{
	nettest::startUp ();
	FUrl url (u"zlnp", u"127.0.0.1", 0, u"", u"", u"");
	ASSERT_TRUE (url.ensureHandler ());
	FUrlHandler* handler = url.getHandler ();
	EXPECT_TRUE (handler->isA ("NUrlMsgHandler"));
	ASSERT_NE (handler->getStream (), nullptr) << "before any open";
	// The result is not checked, since nothing has to listen on that port; the URL gets its port
	// 6991 in place of 0 all the same.
	handler->open ();
	EXPECT_EQ (url.getPort (), 6991);
	EXPECT_TRUE (handler->close ());
	// The handler is found through the URL's scheme; the class factory does not make it by name.
	EXPECT_EQ (ClassFactory::instance ()->createInstance ("NUrlMsgHandler"), nullptr);
}

TEST (NMessage, ACopyHoldsItsOwnReferenceToTheAttachedObject)
{
	auto* attached = new CmString ("attached");
	auto* message = static_cast<NMessage*> (
	    static_cast<FObject*> (ClassFactory::instance ()->createInstance ("NMessage")));
	ASSERT_NE (message, nullptr);
	EXPECT_TRUE (message->isKindOf ("FMessage"));
	EXPECT_EQ (message->getAttachedObject (), nullptr);
	message->setAttachedObject (attached);
	// The count goes from 1 at creation to 2 with the message and 3 with its copy, then back to 1
	// once both are released. Message and copy give up only their own references, so the test
	// still releases its own.
	EXPECT_EQ (attached->getRefCount (), 2);
	auto* copy = static_cast<NMessage*> (message->clone ());
	EXPECT_EQ (copy->getAttachedObject (), attached);
	EXPECT_EQ (attached->getRefCount (), 3);
	message->release ();
	copy->release ();
	EXPECT_EQ (attached->getRefCount (), 1);
	attached->release ();
}

} // namespace

} // namespace nmessenger_test
