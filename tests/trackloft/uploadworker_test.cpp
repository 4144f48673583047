#include "servicehosts.h"
#include "transfercontext.h"
#include "uploadtestfixture.h"

#include "base/fmemorystream.h"
#include "base/xmldocument.h"
#include "collect/cmdictionary.h"
#include "collect/cmtime.h"
#include "net/furl.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct Part
{
	std::string name;
	std::string value;  // file parts: the file's name
	long size = -1;     // file parts only
};

std::vector<Part> partsOf (const std::vector<uploadtest::ReceivedPart>& received, int request)
{
	std::vector<Part> out;
	for (auto& part : received)
		if (part.request == request)
			out.push_back (part.size >= 0 ? Part {part.name, part.filename, part.size} : Part {part.name, part.value});
	return out;
}

void expectParts (const std::vector<Part>& actual, const std::vector<Part>& expected)
{
	ASSERT_EQ (actual.size (), expected.size ());
	for (size_t i = 0; i < expected.size (); i++)
	{
		EXPECT_EQ (actual[i].name, expected[i].name) << "part " << i;
		EXPECT_EQ (actual[i].value, expected[i].value) << expected[i].name;
		EXPECT_EQ (actual[i].size, expected[i].size) << expected[i].name;
	}
}

// The request numbers of the server's POSTs, in order.
std::vector<int> postNumbers (const uploadtest::SoundCloudServer& server)
{
	std::vector<int> out;
	for (auto& record : server.records ())
		if (record["kind"] == "request" && record["method"] == "POST")
			out.push_back (std::stoi (record["n"]));
	return out;
}

std::u16string utf16Of (const std::string& text)
{
	return std::u16string (text.begin (), text.end ());
}

// The tests' own shorter time limits for as long as it lives.
struct ShortTimeLimits
{
	explicit ShortTimeLimits (const char* seconds) { setenv ("TRACKLOFT_TIME_LIMIT", seconds, 1); }
	~ShortTimeLimits () { unsetenv ("TRACKLOFT_TIME_LIMIT"); }
};

} // namespace

TEST_F (UploadTest, SendsEveryPartInOrderWithItsExactValue)
{
	UploadRequest* full = makeRequest ("song.wav", 5000);
	full->artworkFile = FNPath (makeFile ("cover.png", 300).c_str (), FPath::kFile);
	full->title.assign (u"Nachtflug");
	full->description.assign (u"\u00DCber den Wolken");
	full->tempo = 120;
	full->rootKey.assign (u"A minor");
	full->genre.assign (u"Ambient");
	full->trackType.assign (u"original");
	full->isrc.assign (u"DE-A12-12-00001");
	full->labelName.assign (u"Nordlicht");
	full->labelCode.assign (u"LC 01234");
	full->releaseDate = CmDate (7, 3, 2012);
	full->purchaseUrl = FUrl (u"https://shop.example/buy");
	full->sharing.assign (u"public");
	full->commentable = false;
	full->downloadable = true;
	for (const char16* keyword : {u"a", u"b c", u"say \"hi\""})
	{
		CmString* text = new CmString (keyword);
		full->keywords.add (text);
		if (full->keywords.ownership != 2)
			continue;
		text->release ();
	}
	queue (full);
	// Everything left at its default: only the parts that are always sent.
	UploadRequest* plain = makeRequest ("plain.wav", 10);
	queue (plain);

	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());

	std::vector<int> posts = postNumbers (server);
	ASSERT_EQ (posts.size (), 2u);
	auto received = server.parts ();
	expectParts (partsOf (received, posts[0]),
	             {{"track[asset_data]", "song.wav", 5000},
	              {"oauth_token", "test-token-1"},
	              {"track[artwork_data]", "cover.png", 300},
	              {"track[title]", "Nachtflug"},
	              {"track[description]", "\xC3\x9C" "ber den Wolken"},
	              {"track[bpm]", "120.0"},
	              {"track[key_signature]", "A minor"},
	              {"track[genre]", "Ambient"},
	              {"track[track_type]", "original"},
	              {"track[isrc]", "DE-A12-12-00001"},
	              {"track[label_name]", "Nordlicht"},
	              {"track[release]", "LC 01234"},
	              {"track[release_year]", "2012.0"},
	              {"track[release_month]", "3.0"},
	              {"track[release_day]", "7.0"},
	              {"track[license]", "all-rights-reserved"},
	              {"track[purchase_url]", "https://shop.example/buy"},
	              {"track[sharing]", "public"},
	              {"track[commentable]", "false"},
	              {"track[streamable]", "true"},
	              {"track[downloadable]", "true"},
	              {"track[tag_list]", "\"a\" \"b c\" say \"hi\" "}});
	expectParts (partsOf (received, posts[1]),
	             {{"track[asset_data]", "plain.wav", 10},
	              {"oauth_token", "test-token-1"},
	              {"track[title]", "title"},
	              {"track[license]", "all-rights-reserved"},
	              {"track[sharing]", "private"},
	              {"track[commentable]", "true"},
	              {"track[streamable]", "true"},
	              {"track[downloadable]", "false"}});

	EXPECT_EQ (count (app->doneRequests), 2);
	EXPECT_EQ (count (app->failedRequests), 0);
	EXPECT_TRUE (warnings ().empty ());
	// The stored token keeps its Base64 form: the upload decoded a copy.
	String stored ("test-token-1");
	base64Encode (stored);
	EXPECT_TRUE (host->accessToken == stored);
	// Only the first uploaded track's edit page, once per process.
	EXPECT_EQ (openedPages (),
	           std::vector<std::u16string> {utf16Of ("https://" + server.hostAndPort () + "/tester/track-" +
	                                                std::to_string (posts[0]) + "/edit")});
}

TEST_F (UploadTest, AnErrorsReplyFailsTheTrackWithItsTextsAndTheNextTrackGoesOn)
{
	server.script ({"tracks errors"});
	queue (makeRequest ("refused.wav"));
	queue (makeRequest ("taken.wav"));
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());

	EXPECT_EQ (count (app->failedRequests), 1);
	EXPECT_EQ (count (app->doneRequests), 1);
	std::vector<std::string> shown = warnings ();
	ASSERT_EQ (shown.size (), 4u);
	EXPECT_NE (shown[0].find ("refused.wav\" could not be uploaded to SoundCloud."), std::string::npos) << shown[0];
	EXPECT_EQ (shown[1], "SoundCloud answered:");
	EXPECT_EQ (shown[2], "Title is too long");
	EXPECT_EQ (shown[3], "Asset data is invalid");
	EXPECT_EQ (openedPages ().size (), 1u) << "the track that got through opens its page";
	EXPECT_EQ (endText (), "");
}

// How one reply or transfer ends the track: the reply is read whole after
// the transfer, any status of 400 or more fails it, a reply that is not the
// service's track with its id fails it with the message that the service
// cannot be reached, and a transfer that failed in libcurl fails it with the
// error 1000 + libcurl's code.
TEST_F (UploadTest, EachWayAReplyCanEndDecidesTheTrack)
{
	struct Case
	{
		const char* script;
		bool trustOtherAuthority;
		bool failed;
		const char* endText;
	} cases[] = {
	    {"tracks split", false, false, ""},
	    {"tracks 500", false, true, ""},
	    {"tracks error", false, true, ""},
	    {"tracks badxml", false, true, "SoundCloud cannot be reached now. Please try again later."},
	    {"tracks xhtml", false, true, "SoundCloud cannot be reached now. Please try again later."},
	    {"tracks noid", false, true, "SoundCloud cannot be reached now. Please try again later."},
	    {"tracks drop", false, true,
	     "Internal program error.\nError Code: 1052\nThe transfer to the SoundCloud server failed. Please check your "
	     "internet connection and try again."},
	    {"tracks ok", true, true,
	     "Internal program error.\nError Code: 1060\nThe certificate of the SoundCloud server was refused: the "
	     "connection is not secure."},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.script);
		newApplication ();
		// Removed first: MinGW's copy_file (GCC 12) fails with "File exists"
		// where it should overwrite.
		std::filesystem::remove (base + "/program/cacert.pem");
		std::filesystem::copy_file (authority ().path (c.trustOtherAuthority ? "other.pem" : "ca.pem"),
		                            base + "/program/cacert.pem");

		server.script ({c.script});
		queue (makeRequest ("one.wav"));
		app->startUpload (host);
		ASSERT_TRUE (waitForRunEnd ());
		EXPECT_EQ (count (app->failedRequests), c.failed ? 1 : 0);
		EXPECT_EQ (count (app->doneRequests), c.failed ? 0 : 1);
		EXPECT_EQ (endText (), c.endText);
	}
}

TEST_F (UploadTest, AMissingAudioFileIsReportedAndNeverSent)
{
	queue (makeRequest ("gone.wav", 0));
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());
	EXPECT_EQ (count (app->failedRequests), 1);
	EXPECT_TRUE (postNumbers (server).empty ());
	ASSERT_EQ (warnings ().size (), 1u);
	EXPECT_NE (warnings ()[0].find ("gone.wav\" could not be found."), std::string::npos) << warnings ()[0];
}

// A pipe or a device as a track's file is refused before it is opened for
// reading (a FIFO would wait for a writer for good, a device would go up as
// whatever it gives): its track fails saying why, and the next goes on.
TEST_F (UploadTest, ATrackWhoseFileIsAPipeOrADeviceIsRefusedUnread)
{
#ifndef _WIN32
	std::string fifo = base + "/media/fifo.wav";
	ASSERT_EQ (mkfifo (fifo.c_str (), 0600), 0);
	std::string pipeName = "Z:" + fifo;
	std::replace (pipeName.begin (), pipeName.end (), '/', '\\');
	const std::u16string paths[] = {win (fifo), u"Z:\\dev\\null"};
	const std::string names[] = {pipeName, "Z:\\dev\\null"};
#else
	// A named pipe with an instance that waits for a client, and the null device.
	std::string pipeName = "\\\\.\\pipe\\trackloft-test-" + std::to_string (GetCurrentProcessId ());
	HANDLE pipe = CreateNamedPipeA (pipeName.c_str (), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
	ASSERT_NE (pipe, INVALID_HANDLE_VALUE);
	const std::u16string paths[] = {std::u16string (pipeName.begin (), pipeName.end ()), u"NUL"};
	const std::string names[] = {pipeName, "NUL"};
#endif
	for (const std::u16string& path : paths)
	{
		UploadRequest* request = new UploadRequest;
		request->audioFile = FNPath (path.c_str (), FPath::kFile);
		request->host = host;
		queue (request);
	}
	queue (makeRequest ("next.wav", 100));
	app->startUpload (host);
	bool ended = pumpUntil ([&] { return !app->isUploadRunning (); }, false);
#ifndef _WIN32
	if (!ended)
	{
		// A reader held in the FIFO's open gets its end of file.
		int writer = ::open (fifo.c_str (), O_WRONLY | O_NONBLOCK);
		if (writer >= 0)
			::close (writer);
	}
#endif
	ASSERT_TRUE (waitForRunEnd ());
#ifdef _WIN32
	CloseHandle (pipe);
#endif
	ASSERT_TRUE (ended) << "the run waited for the pipe";

	EXPECT_EQ (count (app->failedRequests), 2);
	EXPECT_EQ (count (app->doneRequests), 1) << "the next track went on";
	std::vector<int> posts = postNumbers (server);
	ASSERT_EQ (posts.size (), 1u);
	EXPECT_EQ (partsOf (server.parts (), posts[0])[0].value, "next.wav");
	EXPECT_EQ (warnings (),
	           (std::vector<std::string> {"The file \"" + names[0] + "\" is not a regular file: a pipe or a device is never read.",
	                                      "The file \"" + names[1] + "\" is not a regular file: a pipe or a device is never read."}));
}

TEST_F (UploadTest, AnArtworkFileGoneBeforeTheUploadIsNotedAndTheTrackGoesWithoutIt)
{
	UploadRequest* request = makeRequest ("song.wav", 100);
	std::u16string cover = makeFile ("cover.png", 300);
	request->artworkFile = FNPath (cover.c_str (), FPath::kFile);
	queue (request);
	std::filesystem::remove (base + "/media/cover.png");
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());

	std::vector<int> posts = postNumbers (server);
	ASSERT_EQ (posts.size (), 1u);
	std::vector<std::string> names;
	for (const Part& part : partsOf (server.parts (), posts[0]))
		names.push_back (part.name);
	EXPECT_EQ (std::count (names.begin (), names.end (), "track[artwork_data]"), 0);
	EXPECT_EQ (std::count (names.begin (), names.end (), "track[asset_data]"), 1);
	EXPECT_EQ (count (app->doneRequests), 1);
	String path (cover.c_str ());
	path.makeNarrow (65001);
	EXPECT_EQ (notes (), std::vector<std::string> {std::string ("The artwork image for \"") + path.text8 () +
	                                               "\" could not be uploaded."});
}

// A file that another writer cuts, lengthens, writes anew in place or
// replaces under its name while its track goes: the part never goes out
// longer or shorter than the size the request declared for it, nor as a mix
// of two versions (the body is given up instead), the track fails and says
// why, and the next track goes on. The server changes the file once it has
// the body's first bytes, when the program has read only part of it.
TEST_F (UploadTest, AFileThatChangesWhileItGoesFailsItsTrack)
{
	const size_t kSize = 16 << 20;  // larger than the sockets' buffers
	struct Case
	{
		const char* change;
		std::string script;  // the server's, with the file's path to follow
	} cases[] = {
	    {"grows", "tracks resize " + std::to_string (kSize + 65536)},
	    {"shrinks", "tracks resize " + std::to_string (kSize / 2)},
	    // The same size: only the file's last write or its identity tells.
	    {"rewritten", "tracks rewrite"},
	    {"replaced", "tracks replace"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.change);
		newApplication ();
		std::filesystem::remove (server.log);
		std::string name = std::string (c.change) + ".wav";
		UploadRequest* changing = makeRequest (name, kSize);
		server.script ({c.script + " " + base + "/media/" + name});
		queue (changing);
		queue (makeRequest ("next.wav", 100));
		app->startUpload (host);
		ASSERT_TRUE (waitForRunEnd ());

		EXPECT_EQ (count (app->failedRequests), 1);
		EXPECT_EQ (count (app->doneRequests), 1) << "the next track went on";
		std::string path = "Z:" + base + "/media/" + name;
		std::replace (path.begin (), path.end (), '/', '\\');
		EXPECT_EQ (warnings (), (std::vector<std::string> {"The file \"" + path + "\" could not be uploaded to SoundCloud.",
		                                                   "The file \"" + path + "\" changed while it was being uploaded."}));
		// A cut body is logged once the server has found the connection
		// gone, which may be after the next track's and after the run.
		auto cut = [&] {
			std::vector<std::string> numbers;
			for (auto& record : server.records ())
				if (record["kind"] == "cut")
					numbers.push_back (record["n"]);
			return numbers;
		};
		ASSERT_TRUE (pumpUntil ([&] { return postNumbers (server).size () == 2 && !cut ().empty (); }, false));
		std::vector<int> posts = postNumbers (server);
		std::sort (posts.begin (), posts.end ());
		EXPECT_EQ (cut (), std::vector<std::string> {std::to_string (posts[0])}) << "the body was given up, not padded or overrun";
		EXPECT_TRUE (partsOf (server.parts (), posts[0]).empty ());
	}
}

// A service that answers at once with an error and then lets the reply come
// a byte at a time, without taking the body: the reply's limit runs from its
// first byte, so the track ends in time, as a silent service's does.
TEST_F (UploadTest, AReplyBeforeTheBodyIsInHasTheReplyLimit)
{
	ShortTimeLimits limits ("2");
	server.script ({"tracks early"});
	queue (makeRequest ("big.wav", 16 << 20));
	queue (makeRequest ("next.wav", 100));
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());
	EXPECT_EQ (count (app->failedRequests), 1);
	EXPECT_EQ (count (app->queue), 1) << "the run ended; the next track waits in its request";
	std::vector<std::string> shown = warnings ();
	ASSERT_EQ (shown.size (), 2u);
	EXPECT_NE (shown[0].find ("big.wav\" could not be uploaded to SoundCloud."), std::string::npos) << shown[0];
	EXPECT_EQ (shown[1], "Error communicating with SoundCloud server.");
}

// The body's pace, as libcurl reports it once it goes: a service that takes
// a few bytes now and then (each restarts the silence limit) ends the
// transfer within two windows; one that takes the minimum pace goes on.
TEST_F (UploadTest, ABodyTakenTooSlowlyEndsTheTransfer)
{
	ShortTimeLimits limits ("2");  // a window of 2 s: at least 2 KB in each
	struct Case
	{
		const char* service;
		double bytesPerStep;  // a step every 100 ms
		bool ended;
	} cases[] = {{"takes 50 bytes now and then", 50, true}, {"takes 4 KB a step", 4096, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.service);
		TransferContext context;
		context.application = app;
		double sent = 0;
		int result = 0;
		// Three windows and more: the slow one must have ended by then.
		auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (6500);
		while (result == 0 && std::chrono::steady_clock::now () < until)
		{
			sent += c.bytesPerStep;
			result = onUploadProgress (&context, 0, 0, 100e6, sent);
			std::this_thread::sleep_for (std::chrono::milliseconds (100));
		}
		EXPECT_EQ (result != 0, c.ended);
		EXPECT_EQ (context.silent, c.ended) << "it ends as a silent service does";
		EXPECT_EQ (context.tooSlow, c.ended) << "for the pace, which it is told by";
	}
}

// A service that takes the body, but slower than the minimum pace: once the
// sockets' buffers are full the body goes at the service's pace, the window
// after passes with less than its minimum, and the track fails saying that
// the connection was too slow (not that the service gave a wrong answer).
// The run ends as for a service that no longer answers.
TEST_F (UploadTest, ABodyTheServiceTakesTooSlowlyEndsTheTrackAsTooSlow)
{
	// Windows of 2 s; the silence limit stays at its 30 s, so the service's
	// slowness is what ends the transfer.
	struct ShortPaceWindow
	{
		ShortPaceWindow () { ServiceHosts::setPaceWindowForTests (2); }
		~ShortPaceWindow () { ServiceHosts::setPaceWindowForTests (0); }
	} window;
	server.script ({"tracks slow 512"});
	queue (makeRequest ("big.wav", 16 << 20));  // more than the sockets' buffers hold
	queue (makeRequest ("next.wav", 100));
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());
	EXPECT_EQ (count (app->failedRequests), 1);
	EXPECT_EQ (count (app->queue), 1) << "the run ended; the next track waits in its request";
	std::string path = "Z:" + base + "/media/big.wav";
	std::replace (path.begin (), path.end (), '/', '\\');
	EXPECT_EQ (warnings (), (std::vector<std::string> {
	                            "The file \"" + path + "\" could not be uploaded to SoundCloud.",
	                            "The connection to the SoundCloud server was too slow, so the upload was stopped. "
	                            "Please try again later."}));
	EXPECT_EQ (endText (), "");
	// The service was still taking the body, a little at a time, when the
	// program gave up on it: no service that had stopped reading.
	std::vector<long> taken;
	for (auto& record : server.records ())
		if (record["kind"] == "slow")
			taken.push_back (std::stol (record["received"]));
	ASSERT_GE (taken.size (), 2u);
	EXPECT_GT (taken.back (), taken.front ());
}

// A reply that would pass its limit is not collected further: the block is
// refused, which aborts the transfer.
TEST (UploadReply, IsCollectedUpToItsLimitOnly)
{
	std::string reply;
	std::string block (64 * 1024, 'x');
	size_t taken = 0;
	while (collectReplyBlock (reply, block.data (), block.size ()))
		taken += block.size ();
	EXPECT_EQ (taken, kReplyLimit);
	EXPECT_EQ (reply.size (), kReplyLimit);
	EXPECT_FALSE (collectReplyBlock (reply, "y", 1));
	EXPECT_TRUE (collectReplyBlock (reply, "", 0));
}

TEST_F (UploadTest, OnlyWebAddressesFromTheReplyAreOpened)
{
	for (const char* link : {"javascript:alert(1)", "file:///etc/passwd"})
	{
		SCOPED_TRACE (link);
		server.script ({std::string ("tracks permalink ") + link});
		queue (makeRequest ("song.wav"));
		app->startUpload (host);
		ASSERT_TRUE (waitForRunEnd ());
		EXPECT_TRUE (openedPages ().empty ());
		std::vector<std::string> said = notes ();
		ASSERT_GE (said.size (), 2u);
		EXPECT_NE (said[said.size () - 2].find ("Could not open SoundCloud edit page"), std::string::npos);
		EXPECT_EQ (said.back (), "Be sure to check the edit page on soundcloud.com.");
	}
	EXPECT_EQ (count (app->doneRequests), 2) << "the tracks themselves were uploaded";
}

TEST_F (UploadTest, GuiModeOpensNoEditPage)
{
	app->guiMode = true;
	queue (makeRequest ("song.wav"));
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());
	EXPECT_EQ (count (app->doneRequests), 1);
	EXPECT_TRUE (openedPages ().empty ());
	EXPECT_TRUE (notes ().empty ());
}

TEST_F (UploadTest, ARequestQueuedAfterTheRunEndedStartsANewRun)
{
	queue (makeRequest ("first.wav"));
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());
	queue (makeRequest ("second.wav"));
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());
	EXPECT_EQ (count (app->doneRequests), 2);
	EXPECT_EQ (count (app->queue), 0);
	EXPECT_EQ (postNumbers (server).size (), 2u);
}

TEST_F (UploadTest, StoppingEndsARunThatWaitsForItsReply)
{
	server.script ({"tracks hold"});
	queue (makeRequest ("held.wav"));
	queue (makeRequest ("never.wav"));
	app->startUpload (host);
	ASSERT_TRUE (pumpUntil ([&] { return postNumbers (server).size () == 1; }, false));
	app->stopUploadThread ();  // returns only once the thread has
	EXPECT_FALSE (app->isUploadRunning ());
	EXPECT_FALSE (gMessenger->hasPosted (app, "upload done")) << "nothing reaches an application that goes";
	EXPECT_EQ (postNumbers (server).size (), 1u);
	server.release ();
}

// A login and a second request of the same host reach the GUI thread while
// the first of two tracks is on its way: the first track keeps the token and
// the mode it started with (its edit page is opened), the second takes the
// new ones. Under ThreadSanitizer this is also the test of the two threads
// sharing the token and the mode.
TEST_F (UploadTest, ALoginBetweenTwoTracksReachesOnlyTheNextTrack)
{
	server.script ({"tracks hold"});
	queue (makeRequest ("first.wav"));
	queue (makeRequest ("second.wav"));
	app->startUpload (host);
	ASSERT_TRUE (pumpUntil ([&] { return postNumbers (server).size () == 1; }, false));

	FUrl redirect (u"zlmr://meridel/successfullLogin?code=c#access_token=new-token-2");
	CmDictionary parameters;
	parameters.ownership = 1;
	parameters.put (new CmString ("access_token"), new CmString ("new-token-2"));
	ASSERT_TRUE (app->storeAccessToken (&redirect, &parameters));
	const char* second = "<AudioExportDescription version=\"1.0\"><Application><ProductFamily>Meridel</ProductFamily>"
	                     "</Application><Configuration><GuiMode>true</GuiMode></Configuration></AudioExportDescription>";
	FMemoryStream stream (const_cast<char*> (second), static_cast<int32> (strlen (second)));
	Document document;
	ASSERT_TRUE (document.load (&stream));
	UploadRequest* defaults = app->readApplication (document.getRoot ());
	ASSERT_NE (defaults, nullptr);
	defaults->release ();
	server.release ();
	ASSERT_TRUE (waitForRunEnd ());

	std::vector<int> posts = postNumbers (server);
	ASSERT_EQ (posts.size (), 2u);
	std::vector<std::string> tokens;
	for (int post : posts)
		for (const Part& part : partsOf (server.parts (), post))
			if (part.name == "oauth_token")
				tokens.push_back (part.value);
	EXPECT_EQ (tokens, (std::vector<std::string> {"test-token-1", "new-token-2"}));
	std::u16string page = utf16Of ("https://" + server.hostAndPort () + "/tester/track-" + std::to_string (posts[0]) + "/edit");
	EXPECT_EQ (openedPages (), std::vector<std::u16string> {page});
	EXPECT_EQ (count (app->doneRequests), 2);
}

// Logins stored one after another while many small tracks go: every track
// goes with one whole token, never a mix of two, and never with an older
// token than the track before it.
TEST_F (UploadTest, LoginsStoredWhileTracksGoReachEachTrackWhole)
{
	const int kTracks = 40;
	for (int i = 0; i < kTracks; i++)
		queue (makeRequest ("t" + std::to_string (i) + ".wav", 10));
	auto tokenOf = [] (int n) { return "new-" + std::to_string (n) + "-" + std::string (n % 97, 'x'); };
	auto store = [&] (int n) {
		FUrl redirect (u"zlmr://meridel/successfullLogin");
		CmDictionary parameters;
		parameters.ownership = 1;
		parameters.put (new CmString ("access_token"), new CmString (tokenOf (n).c_str ()));
		return app->storeAccessToken (&redirect, &parameters);
	};
	// The first track's reply waits for the first login, so that the later
	// tracks surely go with a new token however busy the machine is.
	server.script ({"tracks hold"});
	app->startUpload (host);
	ASSERT_TRUE (store (0));
	server.release ();
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (60);
	for (int n = 1; app->isUploadRunning () && std::chrono::steady_clock::now () < until; n++)
		ASSERT_TRUE (store (n));
	ASSERT_TRUE (waitForRunEnd ());

	std::vector<int> posts = postNumbers (server);
	ASSERT_EQ (posts.size (), static_cast<size_t> (kTracks));
	int newest = -1;
	for (int post : posts)
		for (const Part& part : partsOf (server.parts (), post))
			if (part.name == "oauth_token" && part.value != "test-token-1")
			{
				size_t dash = part.value.find ('-', 4);
				ASSERT_EQ (part.value.rfind ("new-", 0), 0u) << part.value;
				ASSERT_NE (dash, std::string::npos) << part.value;
				int n = std::stoi (part.value.substr (4, dash - 4));
				EXPECT_EQ (part.value, tokenOf (n)) << "a whole token";
				EXPECT_GE (n, newest) << "never an older one";
				newest = n;
			}
	EXPECT_GE (newest, 0) << "the logins reached the tracks";
}

// The form's own rules, without a transfer.
class UploadForm: public PrivateWorldTest
{
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

TEST_F (UploadForm, ARefusedPartShowsNoToken)
{
	PTrackloftApplication* app = new PTrackloftApplication;
	application = app;
	app->setCollectWarnings (true);
	UploadRequest* request = new UploadRequest;
	TransferContext context;
	context.application = app;
	context.request = request;
	struct curl_httppost* first = nullptr;
	struct curl_httppost* last = nullptr;
	// The name option twice: libcurl refuses the part.
	addFormField (&first, &last, "oauth_token", CURLFORM_COPYNAME, "secret-token-value", &context);
	addFormField (&first, &last, "track[title]", CURLFORM_COPYNAME, "My Title", &context);
	{
		FGuard guard (app->messageLock);
		ASSERT_EQ (app->errorMessages.getCount (), 4);
		std::vector<std::string> said;
		for (int32 i = 0; i < 4; i++)
		{
			String text (*static_cast<CmString*> (app->errorMessages.at (i)));
			text.makeNarrow (65001);
			said.push_back (text.text8 ());
		}
		EXPECT_EQ (said[0].find ("secret-token-value"), std::string::npos) << said[0];
		EXPECT_NE (said[0].find ("\"oauth_token\""), std::string::npos) << said[0];
		EXPECT_NE (said[1].find ("SoundCloud error code: "), std::string::npos);
		EXPECT_NE (said[2].find ("\"My Title\""), std::string::npos) << "other values are shown";
	}
	curl_formfree (first);
	request->release ();
}

#pragma GCC diagnostic pop

TEST_F (UploadForm, NumbersAndTagListsInTheFormsTheServiceExpects)
{
	struct
	{
		double value;
		const char* text;
	} numbers[] = {{120, "120.0"}, {98.5, "98.5"}, {2012, "2012.0"}, {3, "3.0"}, {0.125, "0.125"}};
	for (auto& n : numbers)
	{
		String text;
		formatFormNumber (n.value, text);
		text.makeNarrow (0);
		EXPECT_STREQ (text.text8 (), n.text);
	}

	CmArray keywords (0, 10);
	keywords.ownership = 1;
	keywords.add (new CmString (u"a"));
	keywords.add (new CmString (u"b c"));
	String tags;
	formatTagList (keywords, tags);
	EXPECT_TRUE (tags == ConstString (u"\"a\" \"b c\" "));
	keywords.removeAll ();
	formatTagList (keywords, tags);
	EXPECT_TRUE (tags.isEmpty ());
}
