// The outbox store: one lock for all the user's processes, a store that does
// not read is named and never replaced unseen, a track is noted without a
// save of the whole store, a track on its way is known to a later hand-over,
// and what a killed save left beside the store goes at the next save.

#include "outbox.h"
#include "sentnote.h"
#include "trackloftworld.h"
#include "uploadrecord.h"
#include "uploadtestfixture.h"
#ifndef _WIN32
// The processes of the cross-process test are the stand-in's.
#include "selfprocess.h"
#endif

#include "base/fmessage.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace outbox_test {

namespace {

namespace fs = std::filesystem;

std::string text8 (const ConstString& text)
{
	String copy (text);
	copy.makeNarrow (65001);
	return copy.text8 () ? copy.text8 () : "";
}

// A digest that names no real request: 64 hex digits from a number.
String digestOf (int n)
{
	char text[65];
	snprintf (text, sizeof text, "%064x", n);
	return String (text);
}

Outbox::SentTrack trackAt (int32 index)
{
	Outbox::SentTrack track;
	track.index = index;
	track.path.assign (u"Z:\\media\\one.wav");
	track.size = 1000 + index;
	track.modified = 133000000000000000LL + index;
	track.trackId.assign (u"4711");
	return track;
}

const String kRequest (u"Z:\\media\\request.xml");

std::vector<int32> indexesOf (const std::vector<Outbox::SentTrack>& tracks)
{
	std::vector<int32> out;
	for (const Outbox::SentTrack& track : tracks)
		out.push_back (track.index);
	return out;
}

std::vector<int32> found (int n)
{
	std::vector<Outbox::SentTrack> tracks;
	Outbox::findSent (digestOf (n), tracks);
	return indexesOf (tracks);
}

std::vector<int32> onItsWay (int n)
{
	std::vector<Outbox::SentTrack> tracks;
	Outbox::findOnItsWay (digestOf (n), tracks);
	return indexesOf (tracks);
}

std::string readWhole (const std::string& path)
{
	std::ifstream in (path, std::ios::binary);
	return std::string (std::istreambuf_iterator<char> (in), {});
}

// The store in its stored form as an earlier version wrote it: for each
// request (its number for digestOf) the count of its tracks sent.
std::string storeText (const std::vector<std::pair<int, int>>& requests)
{
	std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZelmorithTrackloftOutbox>\n"
	                   "   <list name=\"export\" type=\"list\">\n";
	for (auto [request, count] : requests)
	{
		text += "      <item>\n         <string name=\"digest\" value=\"" + text8 (digestOf (request)) +
		        "\"/>\n         <list name=\"sent\" type=\"list\">\n";
		for (int i = 0; i < count; i++)
			text += "            <item>\n               <int name=\"index\" value=\"" + std::to_string (i) +
			        "\"/>\n               <string name=\"path\" value=\"Z:\\media\\one.wav\" wide=\"true\"/>\n"
			        "               <int name=\"size\" value=\"1000\"/>\n"
			        "               <int name=\"modified\" value=\"1\"/>\n            </item>\n";
		text += "         </list>\n      </item>\n";
	}
	return text + "   </list>\n</ZelmorithTrackloftOutbox>\n";
}

#ifndef _WIN32
// The child's environment: the shared per-user folder and its number.
struct ChildRole
{
	const char* folder = std::getenv ("OUTBOX_TEST_FOLDER");
	const char* number = std::getenv ("OUTBOX_TEST_NOTER");
};

bool waitForFile (const std::string& path)
{
	for (int waited = 0; waited < selfprocess::kPatienceMs; waited += 5)
	{
		if (fs::exists (path))
			return true;
		usleep (5000);
	}
	return false;
}
#endif

} // namespace

class OutboxStore: public TrackloftWorld
{
protected:
	void SetUp () override
	{
		TrackloftWorld::SetUp ();
		makeApplication ();
	}
	std::string storeFile () { return dataFolder () + "/Zelmorith Trackloft Outbox.xml"; }
	std::string journalFile () { return dataFolder () + "/Zelmorith Trackloft Outbox.journal"; }
	std::string safetyCopy () { return dataFolder () + "/Zelmorith Trackloft Outbox_old.xml"; }
	void writeStore (const std::string& bytes) { std::ofstream (storeFile (), std::ios::binary) << bytes; }
	// Each file written anew with the same bytes: read again as another
	// process would read it, nothing kept of this one's.
	void rewriteFiles ()
	{
		for (const std::string& path : {storeFile (), journalFile ()})
			if (fs::exists (path))
			{
				std::string bytes = readWhole (path);
				fs::remove (path);
				std::ofstream (path, std::ios::binary) << bytes;
			}
	}
	std::vector<std::string> leftInFolder ()
	{
		std::vector<std::string> names;
		for (const auto& entry : fs::directory_iterator (dataFolder ()))
			names.push_back (entry.path ().filename ().string ());
		std::sort (names.begin (), names.end ());
		return names;
	}
};

#ifndef _WIN32
// ---- Across processes

// The child's run: notes 100 tracks of its own request into the store of the
// shared folder once both children are there.
TEST (OutboxNoterChild, NotesItsTracks)
{
	ChildRole role;
	if (!role.folder || !role.number)
		GTEST_SKIP () << "only in a child run";
	std::string folder = role.folder;
	std::u16string wide = u"Z:";
	for (char c : folder)
		wide += c == '/' ? u'\\' : static_cast<char16_t> (c);
	getApplicationDataFolder () = FNPath (wide.c_str (), FPath::kFolder);
	int number = std::atoi (role.number);
	std::ofstream (folder + "/ready-" + role.number) << "";
	if (!waitForFile (folder + "/go"))
		selfprocess::report ("no go");
	int stored = 0;
	int32 refused = Outbox::kStored;
	for (int i = 0; i < 100; i++)
	{
		int32 result = SentNote::add (digestOf (number), kRequest, trackAt (i));
		stored += result == Outbox::kStored;
		if (result != Outbox::kStored)
			refused = result;
	}
	selfprocess::report ("stored " + std::to_string (stored) +
	                     (refused != Outbox::kStored ? ", refused with " + std::to_string (refused) : ""));
}

// Two processes of the user note at once into the one store: every note of
// each is found after.
TEST_F (OutboxStore, TwoProcessesNotingAtOnceLoseNoNote)
{
	std::string folder = dataFolder ();
	fs::create_directories (folder);
	selfprocess::Outcome outcomes[2];
	std::vector<std::thread> children;
	for (int n = 1; n <= 2; n++)
		children.emplace_back ([&, n] {
			outcomes[n - 1] = selfprocess::run ({"OUTBOX_TEST_FOLDER=" + folder, "OUTBOX_TEST_NOTER=" + std::to_string (n)},
			                                    "OutboxNoterChild.*");
		});
	bool ready = waitForFile (folder + "/ready-1") && waitForFile (folder + "/ready-2");
	std::ofstream (folder + "/go") << "";
	for (std::thread& child : children)
		child.join ();
	ASSERT_TRUE (ready);
	for (const selfprocess::Outcome& outcome : outcomes)
	{
		EXPECT_EQ (outcome.exitCode, 0);
		EXPECT_EQ (outcome.lines, std::vector<std::string> {"stored 100"});
	}
	EXPECT_EQ (found (1).size (), 100u);
	EXPECT_EQ (found (2).size (), 100u);
}
#endif

// ---- A store that does not read

// A store that is there but does not read is told by every reader and
// refused by every change, its bytes untouched, until it is moved aside: kept
// beside the store under a name of its own, and the next change starts
// afresh. A store cut short is not read as its first part.
TEST_F (OutboxStore, AStoreThatDoesNotReadIsNamedNeverReplacedAndMovedAside)
{
	std::string good = storeText ({{1, 2}, {2, 1}});
	std::string beforeEnd = good.substr (0, good.rfind ("</ZelmorithTrackloftOutbox>"));
	auto withValue = [&] (const char* from, const std::string& to) {
		std::string changed = good;
		changed.replace (changed.find (from), std::string (from).size (), to);
		return changed;
	};
	std::string longPath = std::string (FNPath::kMaxPath + 2, 'p');
	struct Case
	{
		const char* what;
		std::string bytes;
	} cases[] = {
	    {"empty", ""},
	    {"not XML", "no store at all\n"},
	    {"another root", withValue ("ZelmorithTrackloftOutbox>\n", "ZelmorithTrackloftCache>\n")},
	    {"cut in an entry", good.substr (0, good.size () / 2)},
	    {"cut before the end of its last list", good.substr (0, good.rfind ("   </list>"))},
	    {"cut before its end", beforeEnd},
	    {"a size below -1", withValue ("name=\"size\" value=\"1000\"", "name=\"size\" value=\"-2\"")},
	    {"a negative index", withValue ("name=\"index\" value=\"1\"", "name=\"index\" value=\"-1\"")},
	    {"a path too long", withValue ("value=\"Z:\\media\\one.wav\"", "value=\"Z:\\" + longPath + "\"")},
	    {"an id too long", withValue ("<int name=\"modified\" value=\"1\"/>",
	                                  "<int name=\"modified\" value=\"1\"/><string name=\"id\" value=\"" +
	                                      std::string (65, '9') + "\"/>")},
	};
	String storePath;
	Outbox::getPathText (storePath);
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		writeStore (c.bytes);
		std::vector<Outbox::SentTrack> tracks;
		std::vector<Outbox::Waiting> waiting;
		EXPECT_FALSE (Outbox::findSent (digestOf (1), tracks));
		EXPECT_FALSE (Outbox::getWaiting (waiting));
		EXPECT_FALSE (Outbox::findOnItsWay (digestOf (1), tracks));
		EXPECT_EQ (Outbox::addSent (digestOf (1), kRequest, trackAt (4)), Outbox::kUnreadable);
		EXPECT_EQ (Outbox::addOnItsWay (digestOf (1), kRequest, trackAt (5)), Outbox::kUnreadable);
		EXPECT_EQ (Outbox::addWaiting (kRequest, String ()), Outbox::kUnreadable);
		Outbox::markGone (digestOf (1));
		Outbox::removeAllWaiting ();
		EXPECT_EQ (readWhole (storeFile ()), c.bytes) << "never replaced unseen";

		String kept;
		ASSERT_TRUE (Outbox::setAside (kept));
		std::string keptHost = hostPath (text8 (kept));
		EXPECT_EQ (readWhole (keptHost), c.bytes);
		EXPECT_EQ (fs::path (keptHost).parent_path (), fs::path (dataFolder ()));
		EXPECT_EQ (fs::path (keptHost).filename ().string ().rfind ("Zelmorith Trackloft Outbox (unreadable ", 0), 0u);
		String pathNow;
		Outbox::getPathText (pathNow);
		EXPECT_EQ (text8 (pathNow), text8 (storePath)) << "the store's own path";
		EXPECT_FALSE (Outbox::setAside (kept)) << "none left to move";
		EXPECT_EQ (Outbox::addSent (digestOf (1), kRequest, trackAt (4)), Outbox::kStored);
		EXPECT_EQ (found (1), std::vector<int32> {4});
		fs::remove (keptHost);
		fs::remove (storeFile ());
		fs::remove (journalFile ());
	}
	// The store as the writer left it, whole, reads.
	writeStore (good);
	EXPECT_EQ (found (1), (std::vector<int32> {0, 1}));
	writeStore (withValue ("name=\"size\" value=\"1000\"", "name=\"size\" value=\"-1\""));
	EXPECT_EQ (found (1), (std::vector<int32> {0, 1})) << "a size not known";
}

// The safety copy a cut save of an earlier version left is read where the
// store is missing; beside a store that does not read it is not taken for it.
TEST_F (OutboxStore, TheSafetyCopyStandsInOnlyForAMissingStore)
{
	std::ofstream (safetyCopy (), std::ios::binary) << storeText ({{1, 1}});
	EXPECT_EQ (found (1), std::vector<int32> {0});
	writeStore ("<ZelmorithTrackloftOutbox><list");
	std::vector<Outbox::SentTrack> tracks;
	EXPECT_FALSE (Outbox::findSent (digestOf (1), tracks));
	EXPECT_EQ (Outbox::addSent (digestOf (1), kRequest, trackAt (1)), Outbox::kUnreadable);
}

// ---- Noting a track

// A track noted beside many is appended beside the store: the store's file
// is not written again. What was noted reads back as it was, also by a
// process that did not note it, and once the journal has grown past the
// store it is folded into it.
TEST_F (OutboxStore, ATrackNotedLeavesTheStoreAsItIsUntilTheJournalOutgrowsIt)
{
	writeStore (storeText ({{1, 300}}));
	struct stat before {};
	ASSERT_EQ (stat (storeFile ().c_str (), &before), 0);
	std::string bytes = readWhole (storeFile ());
	for (int32 i = 0; i < 20; i++)
		ASSERT_EQ (Outbox::addSent (digestOf (2), kRequest, trackAt (i)), Outbox::kStored);
	struct stat after {};
	ASSERT_EQ (stat (storeFile ().c_str (), &after), 0);
	EXPECT_EQ (after.st_ino, before.st_ino);
	EXPECT_EQ (readWhole (storeFile ()), bytes);
	ASSERT_TRUE (fs::exists (journalFile ()));

	rewriteFiles ();
	EXPECT_EQ (found (2).size (), 20u);
	EXPECT_EQ (found (1).size (), 300u);
	std::vector<Outbox::SentTrack> tracks;
	Outbox::findSent (digestOf (2), tracks);
	EXPECT_EQ (tracks[7].size, 1007);
	EXPECT_EQ (text8 (tracks[7].trackId), "4711");

	// Past the store's size the journal is folded in, and goes.
	for (int32 i = 20; i < 1000 && fs::exists (journalFile ()); i++)
		ASSERT_EQ (Outbox::addSent (digestOf (2), kRequest, trackAt (i)), Outbox::kStored);
	EXPECT_FALSE (fs::exists (journalFile ()));
	size_t noted = found (2).size ();
	EXPECT_GT (noted, 20u);
	fs::remove (storeFile ());
	EXPECT_TRUE (found (2).empty ()) << "all of it was in the store";
}

// Notes for which exports whose files went gave way read back as they were
// made: the same exports gave way.
TEST_F (OutboxStore, NotesThatMadeRoomReadBackAsMade)
{
	std::vector<std::pair<int, int>> requests;
	for (int n = 1; n <= 40; n++)
		requests.push_back ({n, (Outbox::kMaxSentTracks - 10) / 40});
	writeStore (storeText (requests));
	for (int n = 1; n <= 40; n += 2)
		Outbox::markGone (digestOf (n));
	for (int32 i = 0; i < 300; i++)
		ASSERT_EQ (Outbox::addSent (digestOf (100 + i % 3), kRequest, trackAt (i)), Outbox::kStored);
	auto all = [] {
		std::vector<size_t> counts;
		for (int n : {1, 2, 3, 5, 7, 9, 11, 39, 100, 101, 102})
			counts.push_back (found (n).size ());
		return counts;
	};
	std::vector<size_t> made = all ();
	EXPECT_EQ (made[0], 0u) << "the oldest gone gave way";
	EXPECT_NE (made[1], 0u) << "one whose file is there never does";
	ASSERT_TRUE (fs::exists (journalFile ()));
	rewriteFiles ();
	EXPECT_EQ (all (), made);
}

// A note whose append a kill cut short is left out, and only it: the notes
// before it and after it stand.
TEST_F (OutboxStore, ANoteCutShortIsLeftOutAlone)
{
	for (int32 i = 0; i < 3; i++)
		ASSERT_EQ (Outbox::addSent (digestOf (1), kRequest, trackAt (i)), Outbox::kStored);
	std::string journal = readWhole (journalFile ());
	fs::resize_file (journalFile (), journal.size () - 20);
	EXPECT_EQ (found (1), (std::vector<int32> {0, 1}));
	ASSERT_EQ (Outbox::addSent (digestOf (1), kRequest, trackAt (3)), Outbox::kStored);
	rewriteFiles ();
	EXPECT_EQ (found (1), (std::vector<int32> {0, 1, 3}));
}

// ---- A track on its way

// Noted before its bytes go, a track is on its way until it is noted as sent
// or the service surely did not get it; it is known across a whole save and
// to a later process.
TEST_F (OutboxStore, ATrackOnItsWayIsKnownUntilItWentOrSurelyDidNot)
{
	ASSERT_EQ (Outbox::addOnItsWay (digestOf (1), kRequest, trackAt (0)), Outbox::kStored);
	ASSERT_EQ (Outbox::addOnItsWay (digestOf (1), kRequest, trackAt (1)), Outbox::kStored);
	ASSERT_EQ (Outbox::addOnItsWay (digestOf (1), kRequest, trackAt (2)), Outbox::kStored);
	ASSERT_EQ (Outbox::addOnItsWay (digestOf (2), kRequest, trackAt (0)), Outbox::kStored);
	EXPECT_EQ (onItsWay (1), (std::vector<int32> {0, 1, 2}));
	std::vector<Outbox::SentTrack> tracks;
	Outbox::findOnItsWay (digestOf (1), tracks);
	EXPECT_TRUE (tracks[0].trackId.isEmpty ());
	EXPECT_EQ (tracks[1].size, 1001);
	EXPECT_TRUE (found (1).empty ()) << "on its way is not sent";

	ASSERT_EQ (Outbox::addSent (digestOf (1), kRequest, trackAt (1)), Outbox::kStored);
	Outbox::removeOnItsWay (digestOf (1), 2);
	EXPECT_EQ (onItsWay (1), std::vector<int32> {0});
	EXPECT_EQ (found (1), std::vector<int32> {1});
	rewriteFiles ();
	EXPECT_EQ (onItsWay (1), std::vector<int32> {0});

	// A whole save keeps it.
	ASSERT_EQ (Outbox::addWaiting (String (u"Z:\\media\\other.xml"), String ()), Outbox::kStored);
	EXPECT_FALSE (fs::exists (journalFile ()));
	rewriteFiles ();
	EXPECT_EQ (onItsWay (1), std::vector<int32> {0});
	EXPECT_EQ (onItsWay (2), std::vector<int32> {0});
	Outbox::removeOnItsWay (digestOf (2), 0);
	EXPECT_TRUE (onItsWay (2).empty ());

	// Tracks on their way take room as sent ones do.
	writeStore (storeText ({{3, Outbox::kMaxSentTracks - 1}}));
	fs::remove (journalFile ());
	ASSERT_EQ (Outbox::addOnItsWay (digestOf (4), kRequest, trackAt (0)), Outbox::kStored);
	EXPECT_EQ (Outbox::addOnItsWay (digestOf (4), kRequest, trackAt (1)), Outbox::kFull);
	EXPECT_EQ (Outbox::addSent (digestOf (4), kRequest, trackAt (0)), Outbox::kStored) << "in its own place";
}

// ---- What a killed save left

// A save's temporary that a killed save of the store left goes at the next
// save, however new; a file of another name stays.
TEST_F (OutboxStore, WhatAKilledSaveLeftGoesAtTheNextSave)
{
	ASSERT_EQ (Outbox::addWaiting (kRequest, String ()), Outbox::kStored);
	const std::string leftover = "Zelmorith Trackloft Outbox.xml.~tmp-3";
	const std::vector<std::string> others = {"Zelmorith Trackloft Outbox.xml.~tmp-x", "Other.xml.~tmp-0",
	                                         "Zelmorith Trackloft Outbox.xml.backup"};
	for (const std::string& name : others)
		std::ofstream (dataFolder () + "/" + name) << "kept";
	std::ofstream (dataFolder () + "/" + leftover) << std::string (100000, 'x');
	ASSERT_EQ (Outbox::addWaiting (String (u"Z:\\media\\second.xml"), String ()), Outbox::kStored);
	EXPECT_FALSE (fs::exists (dataFolder () + "/" + leftover));
	for (const std::string& name : others)
		EXPECT_TRUE (fs::exists (dataFolder () + "/" + name)) << name;
}

// ---- A track on its way handed over again

namespace {

std::vector<std::string> alertTexts;

int32 recordAlert (const char16* message, int32, const char16*, const char16*, const char16*)
{
	alertTexts.push_back (text8 (String (message ? message : u"")));
	return 1;
}

} // namespace

// The service's answer to a track does not come through (a page not its
// own): the track may have gone up. Handed over again, it goes again, and
// the user is told to look.
class OnItsWayHandedOver: public UploadTest
{
protected:
	void SetUp () override
	{
		UploadTest::SetUp ();
		alertTexts.clear ();
		PTrackloftApplication::setAlertFunction (&recordAlert);
		requestFile = base + "/media/request.xml";
		std::string tracks;
		for (auto [name, size] : {std::pair {"one.wav", 100}, {"two.wav", 200}})
		{
			makeFile (name, size);
			tracks += "<Track><Path>" + text8 (String (win (base + "/media/" + name).c_str ())) + "</Path></Track>";
		}
		std::ofstream (requestFile, std::ios::binary)
		    << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">"
		       "<Application><ProductFamily>Meridel</ProductFamily></Application>"
		       "<Configuration><GuiMode>true</GuiMode><Publishers><Publisher name=\"soundcloud\"/></Publishers>"
		       "</Configuration>"
		    << tracks << "</AudioExportDescription>\n";
	}
	bool handOver ()
	{
		FNPath* path = new FNPath (win (requestFile).c_str (), FPath::kFile);
		bool taken = app->openFile (path, 0);
		path->release ();
		return taken;
	}
	bool settled ()
	{
		return !app->isUploadRunning () && app->uploadThread && app->uploadThread->waitForEnd (0) &&
		       !gMessenger->hasPosted (app);
	}
	std::string requestFile;
};

TEST_F (OnItsWayHandedOver, TheTrackGoesAgainNamed)
{
	server.script ({"tracks ok", "tracks xhtml"});
	ASSERT_TRUE (handOver ());
	ASSERT_TRUE (pumpUntil ([&] { return settled () && !endText ().empty (); }));
	FMessage idle ("Idle");
	app->handleMessage (&idle);
	for (const std::string& note : notes ())
		EXPECT_EQ (note.find ("may have gone up"), std::string::npos) << note;

	newApplication ();
	std::filesystem::remove (server.log);
	ASSERT_TRUE (handOver ());
	ASSERT_TRUE (pumpUntil ([&] { return settled () && !fs::exists (requestFile); }));
	std::vector<std::string> told = notes ();
	int named = 0;
	for (const std::string& note : told)
		if (note.find ("may have gone up already: see your SoundCloud page.") != std::string::npos)
		{
			named++;
			EXPECT_NE (note.find ("two.wav"), std::string::npos) << note;
		}
	EXPECT_EQ (named, 1);
}

// A track the service refused did not go up: it is on its way no more. One
// whose answer did not come stays on its way.
TEST_F (OnItsWayHandedOver, ARefusedTrackIsOnItsWayNoMore)
{
	SentNote::Digest digest;
	std::string bytes = uploadtest::readWhole (requestFile);
	digest.add (bytes.data (), static_cast<int64> (bytes.size ()));
	String hex;
	ASSERT_TRUE (digest.finish (hex));
	server.script ({"tracks errors", "tracks xhtml"});
	ASSERT_TRUE (handOver ());
	ASSERT_TRUE (pumpUntil ([&] { return settled () && !endText ().empty (); }));
	std::vector<Outbox::SentTrack> tracks;
	ASSERT_TRUE (Outbox::findOnItsWay (hex, tracks));
	EXPECT_EQ (indexesOf (tracks), std::vector<int32> {1});
}

} // namespace outbox_test
