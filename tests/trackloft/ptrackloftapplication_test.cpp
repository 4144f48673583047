#include "ptrackloftapplication.h"
#include "tracklofttexts.h"
#include "servicehosts.h"
#include "trackloftworld.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmstring.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace ptrackloftapplication_test {

namespace {

// The words shown under a code raised without a detail.
std::string codeWords (int32 code)
{
	return String (TrackloftTexts::describeErrorCode (code)->key).text8 ();
}

struct AlertRecord
{
	std::string message;
	int32 kind;
	std::string button1;
	bool button2;
};
std::vector<AlertRecord> alerts;
PTrackloftApplication* watched = nullptr;
bool alertShowingSeen = false;
bool messageLockFree = true;

int32 recordAlert (const char16* message, int32 kind, const char16* button1, const char16* button2,
                   const char16* button3)
{
	alerts.push_back ({String (message).text8 (), kind, String (button1).text8 (), button2 || button3});
	if (watched)
	{
		alertShowingSeen = watched->isAlertShowing ();
		// The upload thread's setEndText and addWarning wait meanwhile.
		std::thread other ([] {
			messageLockFree = watched->messageLock.trylock ();
			if (messageLockFree)
				watched->messageLock.unlock ();
		});
		other.join ();
	}
	return 1;
}

class TrackloftApplicationTest: public TrackloftWorld
{
protected:
	void SetUp () override
	{
		TrackloftWorld::SetUp ();
		alerts.clear ();
		PTrackloftApplication::setAlertFunction (&recordAlert);
	}
	void TearDown () override
	{
		PTrackloftApplication::setAlertFunction (nullptr);
		watched = nullptr;
		TrackloftWorld::TearDown ();
	}

	int32 idle (PTrackloftApplication* app, int32 turns = 1)
	{
		int32 result = 0;
		for (int32 i = 0; i < turns; i++)
		{
			FMessage message ("Idle");
			result = app->handleMessage (&message);
		}
		return result;
	}
	bool quitPosted () { return gMessenger && gMessenger->hasPosted (static_cast<CmObject*> (gController), "Quit"); }

	// A request file, taken by the application as a read takes it: its
	// path, its claim and what it was when read.
	std::string makeRequestFile (PTrackloftApplication* app)
	{
		std::string path = base + "/request.xml";
		std::ofstream (path) << "<AudioExportDescription/>";
		FNPath* native = nativePathOf (path);
		EXPECT_EQ (app->requestClaims.claim (native, &app->requestFiles.requestFileRead), RequestClaims::kClaimed);
		app->requestFiles.requestFileUrl = native;
		return path;
	}
	static FNPath* nativePathOf (const std::string& path)
	{
		return new FNPath (String (("Z:" + path).c_str ()).text16 (), FPath::kFile);
	}
};

} // namespace

TEST_F (TrackloftApplicationTest, StartsWithNothingToDoAndOwnsItsLists)
{
	PTrackloftApplication* app = makeApplication ();
	EXPECT_STREQ (app->className (), "PTrackloftApplication");
	EXPECT_TRUE (app->isKindOf ("UApplication"));
	EXPECT_EQ (UApplication::getApplicationName (), "Zelmorith Trackloft");
	EXPECT_EQ (UApplication::getVersion (), "1");
	EXPECT_FALSE (app->requestReceived);
	EXPECT_FALSE (app->openMainWindow ());
	EXPECT_EQ (app->createMenuBar (), nullptr) << "the tool has no menu bar";
	EXPECT_EQ (app->getFileMenu (), nullptr);
	EXPECT_EQ (app->hosts.ownership, 1);
	EXPECT_EQ (app->queue.ownership, 2);
	EXPECT_EQ (app->errorMessages.ownership, 1);
}

TEST (ServiceHosts, RealHostsUnlessTheEnvironmentNamesOthers)
{
	unsetenv ("TRACKLOFT_SITE_HOST");
	unsetenv ("TRACKLOFT_API_HOST");
	EXPECT_STREQ (ServiceHosts::getSiteHost (), "soundcloud.com");
	EXPECT_STREQ (ServiceHosts::getApiHost (), "api.soundcloud.com");
	setenv ("TRACKLOFT_SITE_HOST", "127.0.0.1:4431", 1);
	setenv ("TRACKLOFT_API_HOST", "", 1);
	EXPECT_STREQ (ServiceHosts::getSiteHost (), "127.0.0.1:4431");
	EXPECT_STREQ (ServiceHosts::getApiHost (), "api.soundcloud.com");
	unsetenv ("TRACKLOFT_SITE_HOST");
	unsetenv ("TRACKLOFT_API_HOST");
}

// The program ships with 30 s to connect, 30 s of silence, 60 s for a reply
// and windows of 60 s for the body's pace (the token check 5 s as a whole);
// only the tests' own setting makes them shorter, never longer.
TEST (ServiceHosts, TimeLimitsAreThoseShippedUnlessTheTestsSetTheirOwn)
{
	unsetenv ("TRACKLOFT_TIME_LIMIT");
	EXPECT_EQ (ServiceHosts::getConnectLimit (), 30);
	EXPECT_EQ (ServiceHosts::getSilenceLimit (), 30);
	EXPECT_EQ (ServiceHosts::getTokenCheckLimit (), 5);
	EXPECT_EQ (ServiceHosts::getReplyLimit (), 60);
	EXPECT_EQ (ServiceHosts::getPaceWindow (), 60);
	for (const char* ignored : {"", "0", "-3", "soon"})
	{
		setenv ("TRACKLOFT_TIME_LIMIT", ignored, 1);
		EXPECT_EQ (ServiceHosts::getSilenceLimit (), 30) << ignored;
	}
	setenv ("TRACKLOFT_TIME_LIMIT", "2", 1);
	EXPECT_EQ (ServiceHosts::getConnectLimit (), 2);
	EXPECT_EQ (ServiceHosts::getSilenceLimit (), 2);
	EXPECT_EQ (ServiceHosts::getTokenCheckLimit (), 2);
	// Never longer than shipped: each limit is capped on its own.
	struct Case
	{
		const char* setting;
		long connect, silence, tokenCheck, reply;
	} cases[] = {{"10", 10, 10, 5, 10}, {"31", 30, 30, 5, 31}, {"86400", 30, 30, 5, 60}};
	for (const Case& c : cases)
	{
		setenv ("TRACKLOFT_TIME_LIMIT", c.setting, 1);
		EXPECT_EQ (ServiceHosts::getConnectLimit (), c.connect) << c.setting;
		EXPECT_EQ (ServiceHosts::getSilenceLimit (), c.silence) << c.setting;
		EXPECT_EQ (ServiceHosts::getTokenCheckLimit (), c.tokenCheck) << c.setting;
		EXPECT_EQ (ServiceHosts::getReplyLimit (), c.reply) << c.setting;
		EXPECT_EQ (ServiceHosts::getPaceWindow (), c.reply) << c.setting << ": shipped as long as the reply limit";
	}
	unsetenv ("TRACKLOFT_TIME_LIMIT");
}

TEST_F (TrackloftApplicationTest, AWaitingThreadGoesOnWhenTheAlertIsAnswered)
{
	PTrackloftApplication* app = makeApplication ();
	app->setAlertShowing (true);
	std::atomic<bool> released {false};
	std::atomic<bool> waiting {false};
	std::thread worker ([&] {
		waiting = true;
		app->waitWhileAlertShowing ();
		released = true;
	});
	// A wait that returned at once would have set released by now.
	while (!waiting)
		std::this_thread::yield ();
	std::this_thread::sleep_for (std::chrono::milliseconds (300));
	EXPECT_FALSE (released.load ());
	app->setAlertShowing (false);
	worker.join ();
	EXPECT_TRUE (released.load ());
	EXPECT_FALSE (app->isAlertShowing ());
}

TEST_F (TrackloftApplicationTest, TheTwentyFirstIdleWithoutARequestEndsTheProgram)
{
	PTrackloftApplication* app = makeApplication ();
	watched = app;
	idle (app, 20);
	EXPECT_TRUE (alerts.empty ());
	EXPECT_TRUE (app->endText.isEmpty ());
	EXPECT_FALSE (quitPosted ());

	EXPECT_EQ (idle (app), 1);
	ASSERT_EQ (alerts.size (), 1u);
	EXPECT_EQ (alerts[0].message, "You cannot start the Zelmorith Trackloft directly.");
	EXPECT_EQ (alerts[0].kind, 0);
	EXPECT_EQ (alerts[0].button1, "OK");
	EXPECT_FALSE (alerts[0].button2);
	EXPECT_TRUE (alertShowingSeen);
	EXPECT_TRUE (messageLockFree) << "no lock is held across the alert";
	EXPECT_FALSE (app->isAlertShowing ());
	EXPECT_TRUE (quitPosted ());
}

TEST_F (TrackloftApplicationTest, ARequestOnTheTwentiethIdleKeepsTheWatchdogQuiet)
{
	PTrackloftApplication* app = makeApplication ();
	idle (app, 19);
	app->requestReceived = true;
	idle (app, 30);
	EXPECT_TRUE (alerts.empty ());
	EXPECT_TRUE (app->endText.isEmpty ());
	EXPECT_FALSE (quitPosted ());

	// Once a request is there, the next turn shows a pending end message.
	app->reportError (PTrackloftApplication::kErrorQueueEmpty);
	app->reportError (PTrackloftApplication::kErrorBadDocument);
	EXPECT_EQ (idle (app), 1);
	ASSERT_EQ (alerts.size (), 1u);
	EXPECT_EQ (alerts[0].message, "Internal program error.\nError Code: 6\n" + codeWords (6));
	EXPECT_TRUE (quitPosted ());
}

TEST_F (TrackloftApplicationTest, AnErrorBeforeAnyRequestReplacesTheWatchdogText)
{
	PTrackloftApplication* app = makeApplication ();
	app->reportError (PTrackloftApplication::kErrorUnknownProductFamily);
	idle (app, 20);
	EXPECT_TRUE (alerts.empty ());
	idle (app);
	ASSERT_EQ (alerts.size (), 1u);
	EXPECT_EQ (alerts[0].message, "Internal program error.\nError Code: 16\n" + codeWords (16));
}

TEST_F (TrackloftApplicationTest, APendingFinishClosesDownWithoutAnAlert)
{
	PTrackloftApplication* app = makeApplication ();
	app->requestReceived = true;
	EXPECT_EQ (idle (app), 0);
	EXPECT_FALSE (quitPosted ());
	app->finishPending = true;
	EXPECT_EQ (idle (app), 1);
	EXPECT_TRUE (alerts.empty ());
	EXPECT_TRUE (quitPosted ());
}

TEST_F (TrackloftApplicationTest, FinishingShowsAndEmptiesTheCollectedTextsThenQuits)
{
	PTrackloftApplication* app = makeApplication ();
	app->setCollectWarnings (true);
	app->UApplication::addWarning (u"Retry failed.");
	// The user closes the window of collected texts once it is up.
	struct Closer: CmObject
	{
		int32 handleMessage (FMessage*) override
		{
			if (UWindow* window = gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr)
			{
				shown = true;
				window->close ();
			}
			return 1;
		}
		bool shown = false;
	} closer;
	gMessenger->post (&closer, new FMessage ("close"));
	app->finishUploads ();
	EXPECT_TRUE (closer.shown);
	gMessenger->removePosted (&closer);
	EXPECT_EQ (app->getWarnings ().getCount (), 0);
	EXPECT_FALSE (app->isAlertShowing ());
	EXPECT_TRUE (quitPosted ());
}

TEST_F (TrackloftApplicationTest, TheRequestFileGoesAtTheEndOnlyWhenDeletable)
{
	PTrackloftApplication* app = makeApplication ();
	std::string path = makeRequestFile (app);
	// A browser login waits for its track.
	std::ofstream (base + "/a.wav") << "audio";
	String audio (("Z:" + base + "/a.wav").c_str ());
	AudioStamp stamp;
	ASSERT_TRUE (stamp.lookAt (FNPath (audio.text16 (), FPath::kFile)));
	app->uploadRecord.addWaiting (app->requestFiles.requestFileRead.digest, 0, audio, stamp);
	app->deleteRequestFile ();
	EXPECT_EQ (app->requestFiles.requestFileUrl, nullptr);
	EXPECT_TRUE (std::filesystem::exists (path));

	// Its track went: the one waiting went up.
	makeRequestFile (app);
	app->uploadRecord.addInHand (app->requestFiles.requestFileRead.digest, 0, audio, stamp);
	app->uploadRecord.markSent (app->requestFiles.requestFileRead.digest, 0, stamp);
	app->deleteRequestFile ();
	EXPECT_EQ (app->requestFiles.requestFileUrl, nullptr);
	EXPECT_FALSE (std::filesystem::exists (path));

	// Already gone: the URL is simply dropped.
	makeRequestFile (app);
	std::filesystem::remove (path);
	app->deleteRequestFile ();
	EXPECT_EQ (app->requestFiles.requestFileUrl, nullptr);
}

// Tracks wait for their login or token check in an earlier request file
// too (a login reads every export that waited): a list cut short names each
// file that keeps them, not only the newest.
TEST_F (TrackloftApplicationTest, AListCutShortNamesEveryRequestFileWhoseTracksWait)
{
	PTrackloftApplication* app = makeApplication ();
	std::ofstream (base + "/a.wav") << "audio";
	String audio (("Z:" + base + "/a.wav").c_str ());
	AudioStamp stamp;
	ASSERT_TRUE (stamp.lookAt (FNPath (audio.text16 (), FPath::kFile)));
	std::vector<std::string> files;
	// The first holds more tracks than a list names.
	for (int32 count : {PTrackloftApplication::kNamedInMessage + 1, 1})
	{
		std::string path = base + "/request" + std::to_string (files.size () + 1) + ".xml";
		std::ofstream (path) << "<AudioExportDescription><!-- " << path << " --></AudioExportDescription>";
		FNPath* native = nativePathOf (path);
		RequestIdentity read;
		ASSERT_EQ (app->requestClaims.claim (native, &read), RequestClaims::kClaimed);
		for (int32 i = 0; i < count; i++)
			app->uploadRecord.addWaiting (read.digest, i, audio, stamp);
		app->takeRequestFile (native, read);
		native->release ();
		files.push_back (path);
	}
	String text;
	app->describeKeptTracks (text);
	std::u16string described (text.text16 () ? text.text16 () : u"");
	for (const std::string& path : files)
	{
		std::string shown = "Z:" + path;
		std::replace (shown.begin (), shown.end (), '/', '\\');
		String line (("The tracks not uploaded stay in the request file \"" + shown + "\".").c_str ());
		EXPECT_NE (described.find (line.text16 ()), std::u16string::npos) << path << "\n" << (const char8*)text;
	}
}

// Every early end keeps the request file while a track is queued, being sent
// or failed without a retry offered: an end message, and the pending finish
// of a logout.
TEST_F (TrackloftApplicationTest, AnEarlyEndBeforeEveryTrackWentKeepsTheRequestFile)
{
	struct Case
	{
		bool queued;
		bool current;
		bool failed;
		bool kept;
	};
	const Case cases[] = {{true, false, false, true},
	                      {false, true, false, true},
	                      {false, false, true, true},
	                      {false, false, false, false}};
	for (bool endMessage : {true, false})
		for (const Case& c : cases)
		{
			SCOPED_TRACE (testing::Message () << "end message " << endMessage << " queued " << c.queued << " current "
			                                  << c.current << " failed " << c.failed);
			PTrackloftApplication* app = makeApplication ();
			app->requestReceived = true;
			std::string path = makeRequestFile (app);
			// An earlier request file of the same run shares the rule.
			std::string earlier = base + "/earlier.xml";
			std::ofstream (earlier) << "<AudioExportDescription/>";
			FNPath* earlierPath = nativePathOf (earlier);
			RequestIdentity earlierRead;
			EXPECT_EQ (app->requestClaims.claim (earlierPath, &earlierRead), RequestClaims::kClaimed);
			app->requestFiles.keepBeside (earlierPath, earlierRead);
			earlierPath->release ();
			CmObject waiting;
			if (c.queued)
				app->queue.add (&waiting);
			if (c.failed)
				app->failedRequests.add (&waiting);
			if (c.current)
				app->currentRequest = reinterpret_cast<UploadRequest*> (&waiting);
			// What is queued, on its way or failed is in hand for the record.
			if (c.queued || c.current || c.failed)
				app->uploadRecord.addInHand (app->requestFiles.requestFileRead.digest, 0, String (u"Z:\\a.wav"), AudioStamp ());
			if (endMessage)
				app->reportError (PTrackloftApplication::kErrorCurlBase + 7);
			else
				app->logout (u"zlmr://meridel/logout");
			idle (app);
			EXPECT_EQ (std::filesystem::exists (path), c.kept);
			EXPECT_EQ (std::filesystem::exists (earlier), c.kept);
			app->queue.removeAll ();
			app->failedRequests.removeAll ();
			app->currentRequest = nullptr;
			// A run that goes on holds its request file; only the program's
			// end (finishUploads) lets it go.
			app->deleteRequestFile (false);
			endApplication ();
		}
}

// The stand-in's window keys answer the alert; under Wine tests/windows/endtoend
// runs the program.
#if defined(TRACKLOFT_PROGRAM) && !defined(_WIN32)
TEST_F (TrackloftApplicationTest, TheProgramStartedWithoutArgumentEndsWithTheStatusOfABadArgumentOnceTheAlertIsAnswered)
{
	std::string home = base + "/home";
	std::filesystem::create_directories (home);
	std::filesystem::create_directories (base + "/runtime");
	std::vector<std::string> settings = {
	    "HOME=" + home,
	    "XDG_CONFIG_HOME=" + home + "/config",
	    "XDG_DATA_HOME=" + home + "/data",
	    "XDG_RUNTIME_DIR=" + base + "/runtime",
	    "WINPOSIX_WINDOW_KEYS=Zelmorith Trackloft=Return",  // the alert's OK
	    "WINPOSIX_TEXT_LOG=" + base + "/texts",
	    "PATH=/usr/bin:/bin",
	};
	std::vector<char*> environment;
	for (std::string& setting : settings)
		environment.push_back (setting.data ());
	environment.push_back (nullptr);

	pid_t child = fork ();
	ASSERT_GE (child, 0);
	if (child == 0)
	{
		const char* program = TRACKLOFT_PROGRAM;
		execle (program, program, static_cast<char*> (nullptr), environment.data ());
		_exit (127);
	}
	int status = 0;
	ASSERT_EQ (waitpid (child, &status, 0), child);
	ASSERT_TRUE (WIFEXITED (status));
	EXPECT_EQ (WEXITSTATUS (status), 2);
	std::ifstream texts (base + "/texts");
	std::string drawn ((std::istreambuf_iterator<char> (texts)), std::istreambuf_iterator<char> ());
	EXPECT_NE (drawn.find ("You cannot start the Zelmorith Trackloft directly."), std::string::npos);
}
#endif

} // namespace ptrackloftapplication_test
