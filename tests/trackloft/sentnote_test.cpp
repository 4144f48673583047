// The sent note: what it keeps, its bounds, and what it makes of a file in
// its place that is no note; the digest that keys it, of the request file's
// bytes as they were read; and a kept request handed over again to the
// application, with real uploads to the local stand-in of the service.

#include "sentnote.h"
#include "trackloftworld.h"
#include "uploadrecord.h"
#include "uploadtestfixture.h"

#include "base/fmessage.h"
#include "base/xmldocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sentnote_test {

namespace {

namespace fs = std::filesystem;

std::string text8 (const ConstString& text)
{
	String copy (text);
	copy.makeNarrow (65001);
	return copy.text8 () ? copy.text8 () : "";
}

std::string hexOf (const std::string& bytes, const std::vector<size_t>& pieces = {})
{
	SentNote::Digest digest;
	size_t at = 0;
	for (size_t piece : pieces)
	{
		digest.add (bytes.data () + at, static_cast<int64> (piece));
		at += piece;
	}
	digest.add (bytes.data () + at, static_cast<int64> (bytes.size () - at));
	String hex;
	digest.finish (hex);
	return text8 (hex);
}

// A digest that names no real request: 64 hex digits from a number.
String digestOf (int n)
{
	char text[65];
	snprintf (text, sizeof text, "%064x", n);
	return String (text);
}

SentNote::Track trackAt (int32 index, const char16* path = u"Z:\\media\\one.wav")
{
	SentNote::Track track;
	track.index = index;
	track.path.assign (path);
	track.size = 1000 + index;
	track.modified = 133000000000000000LL + index;
	track.trackId.assign (u"4711");
	return track;
}

// Noted as sent from a request file, as the upload thread notes it.
bool note (const String& digest, const SentNote::Track& track)
{
	return SentNote::add (digest, String (u"Z:\\media\\request.xml"), track) == Outbox::kStored;
}

std::vector<int32> indexesOf (const std::vector<SentNote::Track>& tracks)
{
	std::vector<int32> out;
	for (const SentNote::Track& track : tracks)
		out.push_back (track.index);
	return out;
}

std::vector<int32> found (int n)
{
	std::vector<SentNote::Track> tracks;
	SentNote::find (digestOf (n), tracks);
	return indexesOf (tracks);
}

// The outbox in its stored form, as the writer makes it: for each request
// (its number for digestOf) the count of its tracks sent, from index 0.
std::string noteText (const std::vector<std::pair<int, int>>& requests)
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

} // namespace

TEST (SentNoteDigest, IsTheSha256OfTheBytesInTheirOrder)
{
	EXPECT_EQ (hexOf (""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
	EXPECT_EQ (hexOf ("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	std::string million (1000000, 'a');
	const std::string expected = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
	EXPECT_EQ (hexOf (million), expected);
	EXPECT_EQ (hexOf (million, {1, 0, 16383, 65536, 3}), expected) << "pieces digest as the whole";

	SentNote::Digest digest;
	String hex;
	EXPECT_TRUE (digest.finish (hex));
	EXPECT_FALSE (digest.finish (hex)) << "a finished digest takes nothing more";
	EXPECT_TRUE (hex.isEmpty ());
}

class SentNoteFile: public TrackloftWorld
{
protected:
	void SetUp () override
	{
		TrackloftWorld::SetUp ();
		makeApplication ();
	}
	std::string noteFile () { return dataFolder () + "/Zelmorith Trackloft Outbox.xml"; }
	std::string safetyCopy () { return dataFolder () + "/Zelmorith Trackloft Outbox_old.xml"; }
	std::string journalFile () { return dataFolder () + "/Zelmorith Trackloft Outbox.journal"; }
	// The store as given, with no journal of notes beside it.
	void writeNote (const std::string& bytes)
	{
		fs::remove (journalFile ());
		std::ofstream (noteFile (), std::ios::binary) << bytes;
	}
};

// Each track is kept with its request, as it was given; the same place noted
// again replaces it. A request whose file went keeps its note: the same audio
// handed over again is not sent twice.
TEST_F (SentNoteFile, TracksAreKeptWithTheirRequestAlsoOnceItsFileWent)
{
	EXPECT_TRUE (found (1).empty ());
	const char16* odd = u"Z:\\media\\\"a&b\" <\u00e9\u6f22>.wav";
	ASSERT_TRUE (note (digestOf (1), trackAt (0, odd)));
	ASSERT_TRUE (note (digestOf (1), trackAt (2)));
	ASSERT_TRUE (note (digestOf (2), trackAt (0)));

	std::vector<SentNote::Track> tracks;
	SentNote::find (digestOf (1), tracks);
	ASSERT_EQ (indexesOf (tracks), (std::vector<int32> {0, 2}));
	EXPECT_EQ (std::u16string (tracks[0].path.text16 ()), std::u16string (odd));
	EXPECT_EQ (tracks[0].size, 1000);
	EXPECT_EQ (tracks[0].modified, 133000000000000000LL);
	EXPECT_EQ (text8 (tracks[0].trackId), "4711");
	EXPECT_EQ (tracks[1].size, 1002);
	EXPECT_EQ (found (2), std::vector<int32> {0});

	SentNote::Track again = trackAt (0);
	again.size = 77;
	ASSERT_TRUE (note (digestOf (1), again));
	SentNote::find (digestOf (1), tracks);
	ASSERT_EQ (indexesOf (tracks), (std::vector<int32> {2, 0}));
	EXPECT_EQ (tracks[1].size, 77);

	SentNote::markGone (digestOf (1));
	EXPECT_EQ (found (1), (std::vector<int32> {2, 0})) << "what went of a request whose file went";
	EXPECT_EQ (found (2), std::vector<int32> {0});
	SentNote::markGone (digestOf (3));  // none: nothing changes
	EXPECT_EQ (found (2), std::vector<int32> {0});
	ASSERT_TRUE (note (digestOf (1), trackAt (1))) << "handed over again";
	EXPECT_EQ (found (1), (std::vector<int32> {2, 0, 1}));
}

// Only the notes of requests whose files went give way, oldest first and only
// as far as the next track needs; a request whose file is there, or whose
// file came back, never does.
TEST_F (SentNoteFile, ANoteWhoseFileWentGivesWayWhenTheOutboxIsFull)
{
	writeNote (noteText ({{1, 2}, {2, 1}, {3, 1}, {4, Outbox::kMaxSentTracks - 6}}));
	SentNote::markGone (digestOf (1));
	SentNote::markGone (digestOf (2));
	SentNote::markGone (digestOf (3));
	ASSERT_TRUE (note (digestOf (3), trackAt (1))) << "its file came back";
	ASSERT_TRUE (note (digestOf (5), trackAt (0))) << "a free place";
	EXPECT_EQ (found (1).size (), 2u);
	ASSERT_TRUE (note (digestOf (6), trackAt (0)));
	EXPECT_TRUE (found (1).empty ()) << "the oldest gone note gave way";
	EXPECT_EQ (found (2), std::vector<int32> {0}) << "only as far as needed";
	ASSERT_TRUE (note (digestOf (4), trackAt (Outbox::kMaxSentTracks)));
	ASSERT_TRUE (note (digestOf (4), trackAt (Outbox::kMaxSentTracks + 1)));
	EXPECT_TRUE (found (2).empty ());
	EXPECT_EQ (SentNote::add (digestOf (7), String (), trackAt (0)), Outbox::kFull);
	EXPECT_EQ (found (3), (std::vector<int32> {0, 1})) << "a note whose file came back stays";
	EXPECT_EQ (found (5), std::vector<int32> {0});
}

// What cannot be a note is never written: no digest, no place, a path the
// system cannot use. An id longer than the service's is not kept.
TEST_F (SentNoteFile, WhatIsNoTrackOfARequestIsNotNoted)
{
	for (const char* digest : {"", "abc", "0000000000000000000000000000000000000000000000000000000000000A01",
	                           "00000000000000000000000000000000000000000000000000000000000001"})
	{
		SCOPED_TRACE (digest);
		EXPECT_FALSE (note (String (digest), trackAt (0)));
		std::vector<SentNote::Track> tracks;
		SentNote::find (String (digest), tracks);
		EXPECT_TRUE (tracks.empty ());
	}
	EXPECT_FALSE (note (digestOf (1), trackAt (-1)));
	EXPECT_FALSE (note (digestOf (1), trackAt (0, u"")));
	std::u16string tooLong = u"Z:\\" + std::u16string (FNPath::kMaxPath, u'x');
	EXPECT_FALSE (note (digestOf (1), trackAt (0, tooLong.c_str ())));
	EXPECT_FALSE (fs::exists (noteFile ()));

	SentNote::Track track = trackAt (0);
	track.trackId.assign (std::u16string (65, u'9').c_str ());
	ASSERT_TRUE (note (digestOf (1), track));
	std::vector<SentNote::Track> tracks;
	SentNote::find (digestOf (1), tracks);
	ASSERT_EQ (tracks.size (), 1u);
	EXPECT_TRUE (tracks[0].trackId.isEmpty ());
}

// No request makes room for another: what went of a kept request stays
// noted whatever goes after it. At the bound the next track is not noted
// (the caller says so), and what was noted stays.
TEST_F (SentNoteFile, NoRequestMakesRoomAndAFullOutboxSaysSo)
{
	for (int n = 1; n <= 40; n++)
		ASSERT_TRUE (note (digestOf (n), trackAt (0)));
	ASSERT_TRUE (note (digestOf (1), trackAt (1)));
	EXPECT_EQ (found (1), (std::vector<int32> {0, 1}));
	EXPECT_EQ (found (2), std::vector<int32> {0}) << "an older request stays";

	// As many tracks as the bound allows but one: one of an older request,
	// the others of one request.
	writeNote (noteText ({{2, 1}, {1, Outbox::kMaxSentTracks - 2}}));
	ASSERT_TRUE (note (digestOf (1), trackAt (Outbox::kMaxSentTracks - 2)));
	EXPECT_EQ (found (1).size (), static_cast<size_t> (Outbox::kMaxSentTracks - 1));
	EXPECT_EQ (SentNote::add (digestOf (5), String (), trackAt (0)), Outbox::kFull);
	EXPECT_EQ (SentNote::add (digestOf (1), String (), trackAt (Outbox::kMaxSentTracks)), Outbox::kFull);
	EXPECT_EQ (found (2), std::vector<int32> {0}) << "what was noted stays";
	EXPECT_EQ (found (1).size (), static_cast<size_t> (Outbox::kMaxSentTracks - 1));
	EXPECT_TRUE (note (digestOf (1), trackAt (3))) << "a track noted again takes no more room";
}

// An export that waits for the login keeps its tracks as they were handed
// over, found by its digest and file, until it waits no more; they take room
// as sent tracks do, and one handed over again replaces them. A copy of its
// bytes keeps the tracks of its own hand-over.
TEST_F (SentNoteFile, AWaitingExportKeepsItsTracksAsHandedOver)
{
	auto identity = [] (int n) { return String (("2a-1f" + std::to_string (n) + "-" + text8 (digestOf (n))).c_str ()); };
	const String file (u"Z:\\media\\request.xml");
	auto handed = [&] (int n, const String& in = String ()) {
		std::vector<int32> indexes;
		std::vector<Outbox::SentTrack> tracks;
		Outbox::findHanded (digestOf (n), in.isEmpty () ? file : in, tracks);
		for (const Outbox::SentTrack& track : tracks)
			indexes.push_back (track.index);
		return indexes;
	};
	ASSERT_EQ (Outbox::addWaiting (file, identity (1), {trackAt (0), trackAt (1)}), Outbox::kStored);
	ASSERT_EQ (Outbox::addWaiting (String (u"Z:\\media\\other.xml"), identity (2), {trackAt (0)}), Outbox::kStored);
	EXPECT_EQ (handed (1), (std::vector<int32> {0, 1}));
	std::vector<Outbox::SentTrack> tracks;
	Outbox::findHanded (digestOf (1), file, tracks);
	ASSERT_EQ (tracks.size (), 2u);
	EXPECT_EQ (tracks[1].size, 1001);
	EXPECT_EQ (tracks[1].modified, 133000000000000001LL);
	EXPECT_TRUE (tracks[1].trackId.isEmpty ()) << "nothing of it went";
	EXPECT_TRUE (found (1).empty ()) << "handed over is not sent";

	// A copy handed over before the request came again: each its own.
	const String copy (u"Z:\\media\\copy.xml");
	const String copyIdentity (("2a-9f1-" + text8 (digestOf (1))).c_str ());
	ASSERT_EQ (Outbox::addWaiting (copy, copyIdentity, {trackAt (0), trackAt (1)}), Outbox::kStored);
	ASSERT_EQ (Outbox::addWaiting (file, identity (1), {trackAt (2)}), Outbox::kStored);
	EXPECT_EQ (handed (1), std::vector<int32> {2});
	EXPECT_EQ (handed (1, copy), (std::vector<int32> {0, 1}));
	Outbox::removeWaiting (copy, copyIdentity);
	EXPECT_EQ (handed (1, String (u"Z:\\media\\third.xml")), std::vector<int32> {2}) << "of a file that waits with none";
	Outbox::removeWaiting (file, identity (1));
	EXPECT_TRUE (handed (1).empty ());
	EXPECT_EQ (handed (2), std::vector<int32> {0});

	writeNote (noteText ({{3, Outbox::kMaxSentTracks - 2}}));
	EXPECT_EQ (Outbox::addWaiting (file, identity (1), {trackAt (0), trackAt (1), trackAt (2)}), Outbox::kFull);
	EXPECT_TRUE (handed (1).empty ());
	EXPECT_EQ (Outbox::addWaiting (file, identity (1), {trackAt (0), trackAt (1)}), Outbox::kStored);
	EXPECT_EQ (SentNote::add (digestOf (3), String (), trackAt (Outbox::kMaxSentTracks)), Outbox::kFull);
}

// The note is read back from the settings folder, where anything may lie.
// A file that is no note, one larger than any note the writer makes, or one
// with entries that are not whole, is not trusted (nothing is skipped then)
// and not replaced by the next track noted: it is told until it is moved
// aside, and the next track noted after that starts afresh.
TEST_F (SentNoteFile, AFileThatIsNoNoteIsNotTrustedNorReplacedUnseen)
{
	std::string garbage;
	for (int i = 0; i < 70000; i++)
		garbage += static_cast<char> ((i * 131 + 7) % 256);
	std::string deep = "<ZelmorithTrackloftOutbox>";
	for (int i = 0; i < 100000; i++)
		deep += "<list name=\"request\" type=\"list\"><item>";
	std::string oversized = noteText ({{1, 1}});
	oversized.insert (oversized.rfind ("</"), "<!--" + std::string (Outbox::kMaxFileBytes, ' ') + "-->\n");
	std::string good = noteText ({{1, 1}});
	std::string wrongRoot = good;
	wrongRoot.replace (wrongRoot.find ("<ZelmorithTrackloftOutbox>"), 26, "<ZelmorithTrackloftCache>");
	wrongRoot.replace (wrongRoot.rfind ("</ZelmorithTrackloftOutbox>"), 27, "</ZelmorithTrackloftCache>");
	std::string cut = good.substr (0, good.size () / 2);
	std::string broken = good;
	for (const char* damage : {"value=\"0\"", "name=\"path\"", "name=\"size\""})
		broken.replace (broken.find (damage), 0, "x");  // the index, path and size named otherwise
	struct Case
	{
		const char* what;
		std::string bytes;
		std::vector<int32> read;
	} cases[] = {
	    {"garbage", garbage, {}},
	    {"empty", "", {}},
	    {"nested past every bound", deep, {}},
	    {"larger than any note, naming the request", oversized, {}},
	    {"another root", wrongRoot, {}},
	    {"cut off", cut, {}},
	    {"entries not whole", broken, {}},
	    {"a note", good, {0}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		writeNote (c.bytes);
		std::vector<SentNote::Track> tracks;
		bool read = SentNote::find (digestOf (1), tracks);
		EXPECT_EQ (read, c.what == std::string ("a note"));
		EXPECT_EQ (indexesOf (tracks), c.read);
		if (!read)
		{
			EXPECT_EQ (SentNote::add (digestOf (1), String (u"Z:\\media\\request.xml"), trackAt (4)), Outbox::kUnreadable);
			EXPECT_EQ (fs::file_size (noteFile ()), c.bytes.size ());
			String kept;
			ASSERT_TRUE (Outbox::setAside (kept));
			fs::remove (hostPath (text8 (kept)));
		}
		ASSERT_TRUE (note (digestOf (1), trackAt (4)));
		std::vector<int32> after = c.read;
		after.push_back (4);
		EXPECT_EQ (found (1), after);
		EXPECT_LE (fs::file_size (noteFile ()), 4096u);
	}
	// One entry of a request that is not whole: none of it is taken.
	std::string mixed = noteText ({{1, 3}});
	mixed.replace (mixed.find ("name=\"index\" value=\"1\""), 22, "name=\"index\" value=\"-1\"");
	writeNote (mixed);
	std::vector<SentNote::Track> tracks;
	EXPECT_FALSE (SentNote::find (digestOf (1), tracks));
}

// A save of an earlier version cut short left the last good note where the
// note is missing; it is read. Folders in the place of both leave nothing to
// read or write.
TEST_F (SentNoteFile, ASaveCutShortLeavesTheLastGoodNoteAndNoWriteLosesOne)
{
	ASSERT_TRUE (note (digestOf (1), trackAt (3)));
	fs::copy_file (noteFile (), safetyCopy ());
	fs::remove (noteFile ());
	EXPECT_EQ (found (1), std::vector<int32> {3});
	ASSERT_TRUE (note (digestOf (1), trackAt (4)));
	EXPECT_FALSE (fs::exists (safetyCopy ())) << "the note whole again";
	EXPECT_EQ (found (1), (std::vector<int32> {3, 4}));

	fs::remove (noteFile ());
	fs::remove (safetyCopy ());
	fs::create_directories (noteFile () + "/inside");
	fs::create_directories (safetyCopy () + "/inside");
	EXPECT_TRUE (found (1).empty ());
	EXPECT_FALSE (note (digestOf (1), trackAt (0)));
	EXPECT_TRUE (fs::is_directory (noteFile () + "/inside"));
}

// The fullest note the writer can make (every request and track the bounds
// allow, each path as long as the system's and written in its longest form)
// stays within what the reader takes.
TEST_F (SentNoteFile, TheWriterStaysWithinWhatTheReaderTakes)
{
	std::u16string longest = u"Z:\\" + std::u16string (FNPath::kMaxPath - 4, u'"');
	SentNote::Track track = trackAt (0, longest.c_str ());
	track.size = INT64_MAX;
	track.modified = INT64_MIN;
	track.trackId.assign (std::u16string (64, u'&').c_str ());
	// The size of the store saved whole (a waiting export added and taken
	// back: the notes since its last save go into it).
	auto wholeSize = [&] {
		const String waiting (u"Z:\\media\\waiting.xml");
		EXPECT_EQ (Outbox::addWaiting (waiting, String ()), Outbox::kStored);
		EXPECT_TRUE (Outbox::removeWaiting (waiting, String ()));
		return static_cast<int64> (fs::file_size (noteFile ()));
	};
	ASSERT_TRUE (note (digestOf (1), track));
	auto one = wholeSize ();
	track.index = 1;
	ASSERT_TRUE (note (digestOf (1), track));
	int64 perTrack = wholeSize () - one;
	ASSERT_TRUE (note (digestOf (2), track));
	int64 perRequest = wholeSize () - one - perTrack - perTrack;
	int64 fullest = one + perTrack * (Outbox::kMaxSentTracks - 1) + perRequest * (Outbox::kMaxExports - 1);
	EXPECT_LE (fullest, Outbox::kMaxFileBytes) << perTrack << " a track, " << perRequest << " a request";

	std::vector<SentNote::Track> tracks;
	SentNote::find (digestOf (2), tracks);
	ASSERT_EQ (tracks.size (), 1u);
	EXPECT_EQ (std::u16string (tracks[0].path.text16 ()), longest);
	EXPECT_EQ (tracks[0].size, INT64_MAX);
}

// The request is known by every byte of its file as it was read, also what
// follows the document and what lies past the reader's first blocks.
TEST_F (SentNoteFile, TheRequestDigestIsOfEveryByteAsRead)
{
	auto* app = static_cast<PTrackloftApplication*> (application);
	std::string request = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">"
	                      "<Application><ProductFamily>Meridel</ProductFamily></Application>"
	                      "</AudioExportDescription>\n";
	struct Case
	{
		const char* what;
		std::string bytes;
		bool document;
	} cases[] = {
	    {"a request", request, true},
	    {"text after the document", request + "<!-- kept -->\ntrailing words\n", true},
	    {"larger than the reader's blocks", request + "<!--" + std::string (300000, 'p') + "-->\n", true},
	    {"no request", "<SomethingElse/>", false},
	};
	std::string path = base + "/request.xml";
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		std::ofstream (path, std::ios::binary) << c.bytes;
		std::u16string wide = u"Z:";
		for (char c : path)
			wide += c == '/' ? u'\\' : static_cast<char16_t> (c);
		FNPath* file = new FNPath (wide.c_str (), FPath::kFile);
		String digest;
		bool opened = false;
		Document* document = app->loadRequestDocument (file, &opened, &digest);
		EXPECT_TRUE (opened);
		EXPECT_EQ (document != nullptr, c.document);
		if (document)
			document->release ();
		EXPECT_EQ (text8 (digest), c.document ? hexOf (c.bytes) : "");

		// One byte otherwise: another request.
		if (c.document)
		{
			std::string other = c.bytes;
			other[other.find ("Meridel") + 6] = 'm';
			std::ofstream (path, std::ios::binary) << other;
			String otherDigest;
			document = app->loadRequestDocument (file, nullptr, &otherDigest);
			ASSERT_NE (document, nullptr);
			document->release ();
			EXPECT_EQ (text8 (otherDigest), hexOf (other));
			EXPECT_NE (otherDigest, digest);
		}
		file->release ();
	}
}

namespace {

std::vector<std::string> alertTexts;

int32 recordAlert (const char16* message, int32, const char16*, const char16*, const char16*)
{
	alertTexts.push_back (text8 (String (message ? message : u"")));
	return 1;
}

} // namespace

// The application as the program runs it, given request files, its uploads
// going to the local stand-in of the service.
class KeptRequest: public UploadTest
{
protected:
	void SetUp () override
	{
		UploadTest::SetUp ();
		alertTexts.clear ();
		PTrackloftApplication::setAlertFunction (&recordAlert);
		requestFile = base + "/media/request.xml";
		for (auto [name, size] : {std::pair {"one.wav", 100}, {"two.wav", 200}, {"three.wav", 300}})
			makeFile (name, size);
		std::string tracks;
		for (const char* name : {"one.wav", "two.wav", "three.wav"})
			tracks += "<Track><Path>" + text8 (String (win (base + "/media/" + name).c_str ())) + "</Path></Track>";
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
	std::vector<std::string> sentFiles ()
	{
		std::vector<std::string> out;
		for (auto& part : server.parts ())
			if (part.name == "track[asset_data]")
				out.push_back (part.filename);
		return out;
	}

	std::string requestFile;
};

// Three tracks; the service answers the second with a page not its own, so
// the run ends with its message and the request file stays. Handed over
// again, the request sends only the tracks that did not go.
TEST_F (KeptRequest, HandedOverAgainItSendsOnlyWhatDidNotGo)
{
	server.script ({"tracks ok", "tracks xhtml"});
	ASSERT_TRUE (handOver ());
	ASSERT_TRUE (pumpUntil ([&] { return settled () && !endText ().empty (); }));
	FMessage idle ("Idle");
	app->handleMessage (&idle);
	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"}));
	ASSERT_TRUE (fs::exists (requestFile));
	ASSERT_EQ (alertTexts.size (), 1u);
	EXPECT_EQ (alertTexts[0], "SoundCloud cannot be reached now. Please try again later.\n\n"
	                          "These files were uploaded to SoundCloud:\none.wav\n"
	                          "These files were not uploaded:\ntwo.wav\nthree.wav");

	newApplication ();
	std::filesystem::remove (server.log);
	ASSERT_TRUE (handOver ());
	ASSERT_TRUE (pumpUntil ([&] { return settled () && !fs::exists (requestFile); }));
	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"two.wav", "three.wav"}));
}

// A run that ended right after its last track went (the program was ended,
// the machine went down) leaves the request and a note of all its tracks.
// Handed over again, nothing is sent: the message names what went, and the
// request goes as a sent one does; its note stays, so that the same export
// written again sends nothing either.
TEST_F (KeptRequest, ARequestWhoseEveryTrackWentSendsNothingAndGoes)
{
	String digest (hexOf (uploadtest::readWhole (requestFile)).c_str ());
	int32 index = 0;
	for (const char* name : {"one.wav", "two.wav", "three.wav"})
	{
		SentNote::Track track;
		track.index = index++;
		track.path.assign (win (base + "/media/" + name).c_str ());
		AudioStamp stamp;
		ASSERT_TRUE (stamp.lookAt (FNPath (track.path.text16 (), FPath::kFile)));
		track.volume = stamp.volume;
		track.fileIndex = stamp.index;
		track.size = stamp.size;
		track.modified = stamp.modified;
		track.changed = stamp.changed;
		ASSERT_TRUE (note (digest, track));
	}
	ASSERT_TRUE (handOver ());
	FMessage idle ("Idle");
	app->handleMessage (&idle);
	ASSERT_EQ (alertTexts.size (), 1u);
	EXPECT_EQ (alertTexts[0], "These files were uploaded to SoundCloud:\none.wav\ntwo.wav\nthree.wav");
	EXPECT_TRUE (server.parts ().empty ());
	EXPECT_FALSE (fs::exists (requestFile));
	std::vector<SentNote::Track> tracks;
	SentNote::find (digest, tracks);
	EXPECT_EQ (tracks.size (), 3u);
}

} // namespace sentnote_test
