// The token check waits on the network off the GUI thread: the progress
// window says what it waits for from its first moment, Abort holds while a
// proxy's script or the service keeps the check waiting, and a request
// handed over meanwhile goes after the first one, with the one check.

#include "logincache.h"
#include "outbox.h"
#include "requestclaim.h"
#include "transferproxy.h"
#include "uploadtestfixture.h"

#include "gui/dialogs/progressdialogcomponent.h"
#include "gui/dialogs/uprogressdialog.h"
#include "gui/utranslatorsaved.h"

#include <algorithm>
#include <optional>

namespace {

std::vector<std::string> asked;
std::vector<int32> answers;

int32 answerAlert (const char16* message, int32, const char16*, const char16*, const char16*)
{
	String text (message);
	text.makeNarrow (65001);
	asked.push_back (text.text8 ());
	int32 answer = answers.empty () ? 1 : answers.front ();
	if (!answers.empty ())
		answers.erase (answers.begin ());
	return answer;
}

const char* const kCancelQuestion =
    "Do you want to cancel the upload?\nTracks that were uploaded before the current track will remain uploaded.";
const char* const kChecking = "Checking your SoundCloud login...";
const char* const kWaitingForScript = "Waiting for the automatic proxy configuration script...";
const char* const kScriptMissed =
    "The automatic proxy configuration script could not be loaded, so the connection was made without it.";

} // namespace

class TokenCheckWait: public UploadTest
{
protected:
	void SetUp () override
	{
		UploadTest::SetUp ();
		// A request chooses the process's language: the tests after get the table back.
		translations.emplace ();
		asked.clear ();
		answers.clear ();
		PTrackloftApplication::setAlertFunction (&answerAlert);
	}
	void TearDown () override
	{
		setProxyScriptForTesting (-1, false);
		setSystemProxySettingsForTesting (nullptr);
		UploadTest::TearDown ();
		translations.reset ();
	}

	// A request file of a track for each audio file, for the first host; the file.
	std::string writeRequest (const std::string& name, const std::vector<std::string>& audio)
	{
		std::string tracks;
		for (const std::string& file : audio)
		{
			String audioPath (makeFile (file, 1000).c_str ());
			audioPath.makeNarrow (65001);
			tracks += std::string ("  <Track><Path>") + audioPath.text8 () + "</Path></Track>\n";
		}
		std::string path = base + "/media/" + name;
		std::ofstream (path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">\n"
		                        "  <Application><ProductFamily>Meridel</ProductFamily></Application>\n"
		                        "  <Configuration><GuiMode>true</GuiMode>"
		                        "<Publishers><Publisher name=\"soundcloud\"/></Publishers></Configuration>\n"
		                     << tracks << "</AudioExportDescription>\n";
		return path;
	}
	std::string writeRequest (const std::string& name, const std::string& audio)
	{
		return writeRequest (name, std::vector<std::string> {audio});
	}
	// The files wait for the login whose page has the state "5eed".
	bool waitForLogin (const std::vector<std::string>& files)
	{
		for (const std::string& file : files)
		{
			FNPath path (win (file).c_str (), FPath::kFile);
			RequestIdentity read;
			if (!RequestClaims::identify (&path, read))
				return false;
			String identity;
			read.toText (identity);
			if (LoginCache::add (String (win (file).c_str ()), String (u"5eed"), identity) != Outbox::kStored)
				return false;
		}
		return true;
	}
	// The user's login answer for the connect page this process opened, or
	// for the page of the given state, reaches the program.
	bool answerLogin (const std::u16string& state = std::u16string ())
	{
		const char16* opened = app->session.getPageState ().text16 ();
		std::u16string address = u"zlmr://meridel/successfullLogin?state=" +
		                         (state.empty () && opened ? std::u16string (opened) : state) + u"#access_token=test-token-1";
		FNPath path (address.c_str (), FPath::kFile);
		return app->handleRedirectUrl (&path);
	}
	bool open (const std::string& file)
	{
		FNPath* path = new FNPath (win (file).c_str (), FPath::kFile);
		bool answer = app->openFile (path, 0);
		path->release ();
		return answer;
	}

	std::string progressLine ()
	{
		auto* component = dynamic_cast<ProgressDialogComponent*> (app->progress);
		UProgressDialog* dialog = component ? component->getDialog () : nullptr;
		UValue* info = dialog ? dialog->getValues ()->findValue (UProgressValues::kInfo) : nullptr;
		if (!info)
			return "<no dialog>";
		String text;
		info->toString (text);
		text.makeNarrow (65001);
		return text.text8 ();
	}

	std::vector<std::string> sentFiles ()
	{
		std::vector<std::string> out;
		for (auto& part : server.parts ())
			if (part.name == "track[asset_data]")
				out.push_back (part.filename);
		return out;
	}
	// The texts of the boxes shown, each followed by a line break.
	std::string shownBoxes ()
	{
		std::string all;
		for (const std::u16string& text : alerts->shown)
		{
			String box (reinterpret_cast<const char16*> (text.c_str ()));
			box.makeNarrow (65001);
			all += std::string (box.text8 ()) + "\n";
		}
		return all;
	}
	size_t tokenChecks ()
	{
		std::vector<std::string> all = server.requests ();
		return std::count_if (all.begin (), all.end (), [] (const std::string& line) { return line.rfind ("GET /me", 0) == 0; });
	}
	// The run (if any) has ended and everything it posted has been handled.
	bool settled ()
	{
		return !app->tokenCheck.job && !app->isUploadRunning () &&
		       (!app->uploadThread || app->uploadThread->waitForEnd (0)) && !gMessenger->hasPosted (app);
	}

	std::optional<TranslationTableSaved> translations;
};

// A proxy that takes the tunnel's CONNECT and never answers it.
struct HoldingProxy
{
	pid_t pid = -1;
	int toServer = -1;
	int port = 0;
	std::string log;
	bool start (const std::string& folder)
	{
		log = folder + "/holding-proxy.log";
		port = startFixtureServer ({uploadtest::fixturesFolder () + "/proxyserver.py", "--log", log, "--hold"}, pid,
		                           toServer);
		return port != 0;
	}
	bool holds () const { return uploadtest::readWhole (log).find ("CONNECT ") != std::string::npos; }
	~HoldingProxy () { stopFixtureServer (pid, toServer); }
};

// Abort while the proxy's auto-config script keeps the check waiting, while
// a proxy holds the check's connection, and while the service holds the
// check itself: the window has its words at once (the GUI thread is back
// before the network answers), the cancel question is asked, nothing is
// sent, the request stays and the end names its track.
TEST_F (TokenCheckWait, AbortDuringTheWaitSendsNothingAndKeepsTheRequest)
{
	enum Holder
	{
		kScript,
		kProxy,
		kService
	};
	struct Case
	{
		const char* name;
		Holder holder;
	} cases[] = {{"auto-config script", kScript}, {"held by a proxy", kProxy}, {"held by the service", kService}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		if (app->progress)
			newApplication ();
		asked.clear ();
		alerts->shown.clear ();
		std::filesystem::remove (server.log);
		PTrackloftApplication::areYouSureAsked = false;
		setProxyScriptForTesting (c.holder == kScript ? 50000 : -1, false);
		HoldingProxy proxy;
		if (c.holder == kProxy)
		{
			ASSERT_TRUE (proxy.start (base));
			SystemProxySettings settings {"127.0.0.1:" + std::to_string (proxy.port), ""};
			setSystemProxySettingsForTesting (&settings);
		}
		if (c.holder == kService)
			server.script ({"me silent"});
		std::string request = writeRequest ("request.xml", "one.wav");

		EXPECT_TRUE (open (request));
		// Back on the GUI thread while the check waits: its words are there.
		ASSERT_NE (app->tokenCheck.job, nullptr);
		EXPECT_EQ (progressLine (), kChecking);
		if (c.holder == kScript)
			ASSERT_TRUE (pumpUntil ([&] { return progressLine () == kWaitingForScript; })) << progressLine ();
		else if (c.holder == kProxy)
			ASSERT_TRUE (pumpUntil ([&] { return proxy.holds (); }));
		else
			ASSERT_TRUE (pumpUntil ([&] { return tokenChecks () == 1; }));

		app->setCancelRequested (true);  // what the progress dialog's Abort does
		answers = {1};                   // "Yes"
		ASSERT_TRUE (pumpUntil ([&] { return settled (); }));
		EXPECT_EQ (asked, std::vector<std::string> {kCancelQuestion});
		EXPECT_TRUE (sentFiles ().empty ());
		EXPECT_EQ (count (app->queue), 0);
		EXPECT_TRUE (app->finishing);
		EXPECT_EQ (endText (), "") << "a cancel is no fault";
		// The box of the collected texts names the track that stays.
		std::string notes = shownBoxes ();
		EXPECT_NE (notes.find ("These files were not uploaded:\none.wav\n"), std::string::npos) << notes;
		EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitNotAllSent);
		if (c.holder != kService)
		{
			EXPECT_EQ (tokenChecks (), 0u) << "the check went no further";
		}
		app->deleteRequestFile ();
		EXPECT_TRUE (std::filesystem::exists (request));
		setSystemProxySettingsForTesting (nullptr);
	}
}

// "No" to the cancel question: the check goes on and the track goes up.
TEST_F (TokenCheckWait, AbortTakenBackLetsTheUploadGoOn)
{
	setProxyScriptForTesting (1500, false);
	std::string request = writeRequest ("request.xml", "one.wav");
	EXPECT_TRUE (open (request));
	ASSERT_TRUE (pumpUntil ([&] { return progressLine () == kWaitingForScript; })) << progressLine ();
	app->setCancelRequested (true);
	answers = {2};  // "No"
	ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () == 1 && settled (); }));
	EXPECT_EQ (asked, std::vector<std::string> {kCancelQuestion});
	EXPECT_EQ (tokenChecks (), 1u);
}

// A second start while the first one's check waits: its request is taken
// after the first one's, and the one check answers for both.
TEST_F (TokenCheckWait, ARequestHandedOverDuringTheCheckGoesAfterTheFirstWithOneCheck)
{
	server.script ({"me late 2"});
	std::string first = writeRequest ("first.xml", "one.wav");
	std::string second = writeRequest ("second.xml", "two.wav");
	EXPECT_TRUE (open (first));
	ASSERT_NE (app->tokenCheck.job, nullptr);
	EXPECT_TRUE (open (second));
	EXPECT_EQ (app->tokenCheck.getCount (), 2u);
	// The same request once more is in hand already.
	EXPECT_TRUE (open (second));
	EXPECT_EQ (app->tokenCheck.getCount (), 2u);

	ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () >= 2 && settled (); }));
	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"}));
	EXPECT_EQ (tokenChecks (), 1u);
	EXPECT_TRUE (asked.empty ()) << asked.front ();
	EXPECT_FALSE (std::filesystem::exists (first));
	EXPECT_FALSE (std::filesystem::exists (second));
}

// A request with a track that cannot be used waits for the check before
// another: the answer sends what can go, and the run's status says a track
// stayed, though the request read last had none such.
TEST_F (TokenCheckWait, AnUnusableTrackOfAnEarlierRequestCountsAtTheAnswer)
{
	server.script ({"me late 2"});
	std::string first = writeRequest ("first.xml", std::vector<std::string> {"one.wav", "gone.wav"});
	std::filesystem::remove (base + "/media/gone.wav");
	std::string second = writeRequest ("second.xml", "two.wav");
	EXPECT_TRUE (open (first));
	ASSERT_NE (app->tokenCheck.job, nullptr);
	EXPECT_TRUE (open (second));

	ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () >= 2 && settled (); }));
	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"}));
	EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitNotAllSent);
	EXPECT_TRUE (std::filesystem::exists (first)) << "its unusable track stays in it";
	EXPECT_FALSE (std::filesystem::exists (second));
}

// A logout while the check waits ends the session it was asked in: the
// requests that waited for it, each with its own file, all wait for the one
// login, and its answer sends every one of them with the new token. So also
// when the check was of the token a login answer has just brought: the logout
// took that token, and no refusal of the login ends the run.
TEST_F (TokenCheckWait, RequestsWaitingForACheckALogoutMadeStaleAllWaitForTheLogin)
{
	for (bool afterLogin : {false, true})
	{
		SCOPED_TRACE (afterLogin ? "the token a login brought" : "the stored token");
		if (afterLogin)
			newApplication ();
		std::filesystem::remove (server.log);
		server.script ({"me late 2"});
		std::vector<std::string> files = {writeRequest ("first.xml", "one.wav"), writeRequest ("second.xml", "two.wav"),
		                                  writeRequest ("third.xml", "three.wav")};
		if (afterLogin)
		{
			ASSERT_TRUE (waitForLogin (files));
			EXPECT_TRUE (answerLogin (u"5eed"));
			ASSERT_NE (app->tokenCheck.job, nullptr);
		}
		else
		{
			EXPECT_TRUE (open (files[0]));
			ASSERT_NE (app->tokenCheck.job, nullptr);
			EXPECT_TRUE (open (files[1]));
			EXPECT_TRUE (open (files[2]));
		}
		app->logout (u"zlmr://meridel/logout");
		ASSERT_TRUE (pumpUntil ([&] { return settled (); }));
		ASSERT_FALSE (app->session.getPageState ().isEmpty ()) << "no login was opened";
		EXPECT_TRUE (sentFiles ().empty ());

		LoginCache::Memo memo;
		ASSERT_TRUE (LoginCache::read (memo));
		std::vector<std::u16string> waiting;
		for (const LoginCache::Waiting& one : memo.requests)
			waiting.push_back (one.requestFile.text16 ());
		EXPECT_EQ (waiting, (std::vector<std::u16string> {win (files[0]), win (files[1]), win (files[2])}));

		EXPECT_TRUE (answerLogin ());
		ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () >= 3 && settled (); }));
		EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav", "three.wav"}));
		for (const std::string& file : files)
			EXPECT_FALSE (std::filesystem::exists (file)) << file;
	}
}

// A logout stops the run after the track on its way: the tracks not begun
// stay in their request file, which waits for the next login, and that
// login's answer sends them with the request it was opened for, each once.
TEST_F (TokenCheckWait, TracksALogoutLeftUnsentGoWithTheNextLogin)
{
	server.script ({"tracks hold"});
	std::string first = writeRequest ("first.xml", std::vector<std::string> {"one.wav", "two.wav"});
	EXPECT_TRUE (open (first));
	ASSERT_TRUE (pumpUntil ([&] {
		std::vector<std::string> all = server.requests ();
		return std::find (all.begin (), all.end (), "POST /tracks") != all.end ();
	}));
	app->logout (u"zlmr://meridel/logout");
	server.release ();
	ASSERT_TRUE (pumpUntil ([&] { return settled (); }));
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	EXPECT_TRUE (std::filesystem::exists (first));
	std::vector<Outbox::Waiting> waiting;
	ASSERT_TRUE (Outbox::getWaiting (waiting));
	ASSERT_EQ (waiting.size (), 1u);
	EXPECT_EQ (std::u16string (waiting.front ().requestFile.text16 ()), win (first));

	// The next export opens the login.
	newApplication ();
	host->accessToken.assign (u"");
	std::string second = writeRequest ("second.xml", "three.wav");
	EXPECT_TRUE (open (second));
	ASSERT_TRUE (pumpUntil ([&] { return settled (); }));
	ASSERT_FALSE (app->session.getPageState ().isEmpty ()) << "no login was opened";
	EXPECT_TRUE (answerLogin ());
	ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () >= 3 && settled (); }));
	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav", "three.wav"}));
	EXPECT_FALSE (std::filesystem::exists (first));
	EXPECT_FALSE (std::filesystem::exists (second));
}

// A track refused in a run a logout stopped (the request's last track on its
// way) while an export that came after it waits for the login. Its retry
// declined, a track failed: the run ends with 1, not 3, and both requests
// stay. Its retry asked for, its request waits for the login, and it goes
// with it.
TEST_F (TokenCheckWait, ATrackRefusedInARunALogoutStoppedEndsOrWaitsByTheRetrysAnswer)
{
	struct Case
	{
		int32 answer;
		int32 status;
	} cases[] = {{2, PTrackloftApplication::kExitNotAllSent}, {1, PTrackloftApplication::kExitLoginStarted}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.answer);
		if (app->progress || app->uploadThread || app->finishing)
		{
			newApplication ();
			LoginCache::remove ();
			std::filesystem::remove (server.control + ".release");
			std::filesystem::remove (server.log);
		}
		server.script ({"tracks errors", "tracks hold"});
		answers = {c.answer};
		std::string first = writeRequest ("first.xml", std::vector<std::string> {"one.wav", "two.wav"});
		EXPECT_TRUE (open (first));
		ASSERT_TRUE (pumpUntil ([&] {
			std::vector<std::string> all = server.requests ();
			return std::count (all.begin (), all.end (), "POST /tracks") == 2;
		}));
		app->logout (u"zlmr://meridel/logout");
		std::string second = writeRequest ("second.xml", "four.wav");
		EXPECT_TRUE (open (second));
		server.release ();
		ASSERT_TRUE (pumpUntil ([&] { return settled (); }));
		EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"}));
		EXPECT_FALSE (app->session.getPageState ().isEmpty ()) << "the second export opened no login";
		EXPECT_EQ (app->getExitStatus (), c.status);
		EXPECT_TRUE (std::filesystem::exists (first));
		EXPECT_TRUE (std::filesystem::exists (second));
		if (c.answer != 1)
			continue;
		// The login's answer starts the program anew.
		std::u16string state (app->session.getPageState ().text16 ());
		newApplication ();
		host->accessToken.assign (u"");
		EXPECT_TRUE (answerLogin (state));
		ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () >= 4 && settled (); }));
		std::vector<std::string> sent = sentFiles ();
		std::sort (sent.begin () + 2, sent.end ());
		EXPECT_EQ (sent, (std::vector<std::string> {"one.wav", "two.wav", "four.wav", "one.wav"}));
		EXPECT_FALSE (std::filesystem::exists (first));
		EXPECT_FALSE (std::filesystem::exists (second));
	}
}

// A run over, its "upload done" not yet handled, when a logout comes and an
// export handed over after it goes to the login: the run's end still names
// the track that failed and asks about it. Declined, the program ends with 1
// and keeps both requests.
TEST_F (TokenCheckWait, AnExportGoingToTheLoginBeforeARunsEndIsHandledLeavesThatEndToldOnce)
{
	server.script ({"tracks errors", "tracks hold"});
	answers = {2};
	std::string first = writeRequest ("first.xml", std::vector<std::string> {"one.wav", "two.wav"});
	EXPECT_TRUE (open (first));
	ASSERT_TRUE (pumpUntil ([&] {
		std::vector<std::string> all = server.requests ();
		return std::count (all.begin (), all.end (), "POST /tracks") == 2;
	}));
	// Nothing is delivered from here on until the second export went to the
	// login: the run's "upload done" waits in the queue.
	server.release ();
	ASSERT_TRUE (app->uploadThread->waitForEnd (0xFFFFFFFF));
	app->logout (u"zlmr://meridel/logout");
	std::string second = writeRequest ("second.xml", "four.wav");
	EXPECT_TRUE (open (second));
	// The loop's turns, each with its "Idle", until the program closed.
	ASSERT_TRUE (pumpUntil ([&] {
		FMessage idle ("Idle");
		app->handleMessage (&idle);
		return app->finishing && settled ();
	}));
	EXPECT_FALSE (app->session.getPageState ().isEmpty ()) << "the second export opened no login";
	std::string retry = "Some files could not be uploaded. Do you want to retry?";
	EXPECT_EQ (std::count (asked.begin (), asked.end (), retry), 1);
	std::string boxes = shownBoxes ();
	EXPECT_NE (boxes.find ("one.wav"), std::string::npos) << "no box named the refused track: " << boxes;
	EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitNotAllSent);
	EXPECT_TRUE (std::filesystem::exists (first));
	EXPECT_TRUE (std::filesystem::exists (second));
}

// The requests a login answer reopens, one of them cut short: the alert that
// names it is on screen when the check of the login's token fails, its
// modal loop delivering the answer and the next "Idle". The check's failure
// is the end message, shown before the program finishes, and it names the
// tracks that stay.
TEST_F (TokenCheckWait, AFailedCheckDuringTheAlertOfAReopenedRequestIsTheEndMessage)
{
	std::vector<std::string> files = {writeRequest ("first.xml", "one.wav"), writeRequest ("second.xml", "two.wav"),
	                                  writeRequest ("third.xml", "three.wav")};
	std::filesystem::resize_file (files[1], 120);
	ASSERT_TRUE (waitForLogin (files));
	server.script ({"me drop"});
	static PTrackloftApplication* modal = nullptr;
	static int depth = 0;
	modal = app;
	depth = 0;
	// An alert as the platform shows it: its loop delivers what is posted
	// meanwhile (the check's answer) and the "Idle" turns.
	PTrackloftApplication::setAlertFunction ([] (const char16* message, int32, const char16*, const char16*,
	                                             const char16*) -> int32 {
		String text (message);
		text.makeNarrow (65001);
		asked.push_back (text.text8 ());
		if (depth++ == 0)
		{
			auto until = std::chrono::steady_clock::now () + std::chrono::seconds (60);
			while (modal->tokenCheck.job && std::chrono::steady_clock::now () < until)
			{
				gMessenger->deliver ();
				std::this_thread::sleep_for (std::chrono::milliseconds (2));
			}
			gMessenger->deliver ();
			FMessage idle ("Idle");
			modal->handleMessage (&idle);
		}
		depth--;
		return 1;
	});
	EXPECT_TRUE (answerLogin (u"5eed"));
	ASSERT_TRUE (pumpUntil ([&] { return settled (); }));
	FMessage idle ("Idle");
	app->handleMessage (&idle);

	EXPECT_TRUE (sentFiles ().empty ());
	EXPECT_TRUE (app->endShown) << "the program finished without its end message";
	auto shown = std::find_if (asked.begin (), asked.end (),
	                           [] (const std::string& text) { return text.find ("Error Code: 10") != std::string::npos; });
	ASSERT_NE (shown, asked.end ());
	EXPECT_NE (shown->find ("one.wav"), std::string::npos) << *shown;
	EXPECT_NE (shown->find ("three.wav"), std::string::npos) << *shown;
	for (const std::string& file : files)
		EXPECT_TRUE (std::filesystem::exists (file)) << file;
}

// A copy of the request's bytes under another name, handed over while the
// check waits, goes with the request: the song goes once, both files go, and
// nothing is left waiting for a later login to send it again. When a logout
// sends the request to the login, the copy waits in the outbox with it.
TEST_F (TokenCheckWait, ACopyHandedOverDuringTheCheckGoesWithItsRequestOnce)
{
	for (bool logout : {false, true})
	{
		SCOPED_TRACE (logout ? "a logout during the check" : "the check answered");
		if (app->progress || app->uploadThread || app->finishing)
			newApplication ();
		std::filesystem::remove (server.log);
		server.script ({"me late 2"});
		std::string first = writeRequest ("first.xml", "one.wav");
		std::string copy = base + "/media/copy.xml";
		std::filesystem::remove (copy);
		std::filesystem::copy_file (first, copy);
		EXPECT_TRUE (open (first));
		ASSERT_NE (app->tokenCheck.job, nullptr);
		EXPECT_TRUE (open (copy));
		EXPECT_EQ (app->tokenCheck.getCount (), 1u);
		if (logout)
		{
			app->logout (u"zlmr://meridel/logout");
			ASSERT_TRUE (pumpUntil ([&] { return settled () && !app->session.getPageState ().isEmpty (); }));
			LoginCache::Memo memo;
			ASSERT_TRUE (LoginCache::read (memo));
			std::vector<std::u16string> waiting;
			for (const LoginCache::Waiting& one : memo.requests)
				waiting.push_back (one.requestFile.text16 ());
			EXPECT_EQ (waiting, (std::vector<std::u16string> {win (first), win (copy)}));
			EXPECT_TRUE (answerLogin ());
		}
		ASSERT_TRUE (pumpUntil ([&] { return !sentFiles ().empty () && settled (); }));
		app->finishUploads ();
		EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
		EXPECT_FALSE (std::filesystem::exists (first));
		EXPECT_FALSE (std::filesystem::exists (copy));
		std::vector<Outbox::Waiting> waiting;
		Outbox::getWaiting (waiting);
		EXPECT_TRUE (waiting.empty ()) << "waits: " << String (waiting.front ().requestFile).text8 ();
	}
}

// A request handed over after the check, while the upload runs, goes with
// that check's answer: one check a run.
TEST_F (TokenCheckWait, ARequestHandedOverDuringTheUploadGoesWithTheRunsCheck)
{
	answers = {2, 2, 2};  // no retry
	server.script ({"tracks hold"});
	std::string first = writeRequest ("first.xml", "one.wav");
	std::string second = writeRequest ("second.xml", "two.wav");

	EXPECT_TRUE (open (first));
	// The held track: the check's answer came and the upload runs.
	ASSERT_TRUE (pumpUntil ([&] {
		std::vector<std::string> all = server.requests ();
		return std::count (all.begin (), all.end (), std::string ("POST /tracks")) == 1;
	})) << testing::PrintToString (server.requests ()) << testing::PrintToString (asked);
	ASSERT_EQ (app->tokenCheck.job, nullptr);
	EXPECT_TRUE (open (second));
	EXPECT_EQ (app->tokenCheck.job, nullptr) << "checked again";
	server.release ();
	ASSERT_TRUE (pumpUntil ([&] { return settled (); }));

	EXPECT_EQ (tokenChecks (), 1u);
	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"}));
	EXPECT_FALSE (std::filesystem::exists (second));
	for (const std::u16string& page : openedPages ())
		EXPECT_EQ (page.find (u"/connect?"), std::u16string::npos);
}

// Once the service refuses a track's token (revoked since the run's check),
// nothing more goes with it, not even the next track of the run: the token is
// forgotten, no retry is asked, and the request waits in the outbox for the
// one login that opens.
TEST_F (TokenCheckWait, ATokenRefusedToATrackStopsTheRunAndTheRequestWaitsForTheLogin)
{
	answers = {1, 1, 1};  // a retry question would be answered Yes
	server.script ({"me ok", "tracks invalid"});
	std::string first = writeRequest ("first.xml", std::vector<std::string> {"one.wav", "held.wav"});

	EXPECT_TRUE (open (first));
	ASSERT_TRUE (pumpUntil ([&] { return !server.requests ().empty () && settled (); }));

	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	for (const std::string& text : asked)
		EXPECT_EQ (text.find ("Do you want to retry?"), std::string::npos) << text;
	EXPECT_TRUE (host->accessToken.isEmpty ());
	size_t connect = 0;
	for (const std::u16string& page : openedPages ())
		connect += page.find (u"/connect?") != std::u16string::npos ? 1 : 0;
	EXPECT_EQ (connect, 1u);
	EXPECT_TRUE (std::filesystem::exists (first));
	LoginCache::Memo memo;
	ASSERT_TRUE (LoginCache::read (memo));
	ASSERT_EQ (memo.requests.size (), 1u);
	EXPECT_EQ (std::u16string (memo.requests[0].requestFile.text16 ()), win (first));
	EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitLoginStarted);
}

// An auto-config script out of reach: the upload goes as the browsers'
// connections do, no alert, the standard error says it; a connection that
// then fails says it in its message.
TEST_F (TokenCheckWait, AScriptOutOfReachIsNoAlertButPartOfAFailedConnectionsMessage)
{
	setProxyScriptForTesting (0, true);
	std::string request = writeRequest ("request.xml", "one.wav");
	testing::internal::CaptureStderr ();
	EXPECT_TRUE (open (request));
	bool done = pumpUntil ([&] { return sentFiles ().size () == 1 && settled (); });
	std::string told = testing::internal::GetCapturedStderr ();
	ASSERT_TRUE (done);
	EXPECT_TRUE (asked.empty ()) << asked.front ();
	EXPECT_TRUE (alerts->shown.empty ());
	EXPECT_NE (told.find (kScriptMissed), std::string::npos) << told;
	EXPECT_FALSE (std::filesystem::exists (request));

	newApplication ();
	server.stop ();
	EXPECT_EQ (app->checkTokenState (host->accessToken), PTrackloftApplication::kTokenUnknown);
	EXPECT_EQ (endText (), std::string ("Internal program error.\nError Code: 1007\nThe connection to the SoundCloud server "
	                                    "was refused. Please check your internet connection and firewall.\n") +
	                           kScriptMissed);
}

// Two exports wait for the login, each having opened its connect page. The
// login's answer comes and fails: its check unanswered (500), the new token
// refused, or Abort during the check. Nothing goes, the run ends with 1, and
// both exports still wait: the next login sends them with the export that
// opened it, each once.
TEST_F (TokenCheckWait, ALoginThatFailsLeavesEveryExportWaitingForTheNextLogin)
{
	struct Case
	{
		const char* name;
		const char* check;  // the service's answer to the login's token check
		bool abort;
	} cases[] = {{"the check answered 500", "me 500", false},
	             {"the new token refused", "me invalid", false},
	             {"Abort during the check", "me silent", true}};
	auto waitingFiles = [] {
		std::vector<Outbox::Waiting> waiting;
		EXPECT_TRUE (Outbox::getWaiting (waiting));
		std::vector<std::u16string> files;
		for (const Outbox::Waiting& one : waiting)
			files.push_back (one.requestFile.text16 ());
		return files;
	};
	// A start of the program without a token: it opens the connect page and
	// ends with 3; the page's state.
	auto exportWithoutToken = [&] (const std::string& file) {
		newApplication ();
		host->accessToken.assign (u"");
		EXPECT_TRUE (open (file));
		EXPECT_TRUE (pumpUntil ([&] { return settled (); }));
		EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitLoginStarted);
		return std::u16string (app->session.getPageState ().text16 ());
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		LoginCache::remove ();
		std::filesystem::remove (server.log);
		std::vector<std::string> files = {writeRequest ("a.xml", "a.wav"), writeRequest ("b.xml", "b.wav")};
		exportWithoutToken (files[0]);
		std::u16string state = exportWithoutToken (files[1]);
		ASSERT_FALSE (state.empty ()) << "no login was opened";

		newApplication ();
		host->accessToken.assign (u"");
		server.script ({c.check});
		answers = {1};  // "Yes" to the cancel question
		EXPECT_TRUE (answerLogin (state));
		if (c.abort)
		{
			ASSERT_TRUE (pumpUntil ([&] { return tokenChecks () == 1; }));
			app->setCancelRequested (true);
		}
		ASSERT_TRUE (pumpUntil ([&] { return settled (); }));
		EXPECT_TRUE (sentFiles ().empty ());
		EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitNotAllSent);
		EXPECT_EQ (waitingFiles (), (std::vector<std::u16string> {win (files[0]), win (files[1])}));

		files.push_back (writeRequest ("c.xml", "c.wav"));
		state = exportWithoutToken (files[2]);
		newApplication ();
		host->accessToken.assign (u"");
		EXPECT_TRUE (answerLogin (state));
		ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () >= 3 && settled (); }));
		EXPECT_EQ (sentFiles (), (std::vector<std::string> {"a.wav", "b.wav", "c.wav"}));
		EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitAllSent);
		for (const std::string& file : files)
			EXPECT_FALSE (std::filesystem::exists (file)) << file;
		EXPECT_TRUE (waitingFiles ().empty ());
	}
}

// Many exports wait for the login and none of them reads any more (each cut
// short): the login's answer names the first twenty, each once, and counts
// the others, as every list of files does.
TEST_F (TokenCheckWait, ManyWaitingExportsThatFailAtTheLoginAreNamedTwentyAndCounted)
{
	std::vector<std::string> files;
	for (int i = 0; i < 33; i++)
		files.push_back (writeRequest ("request" + std::to_string (100 + i) + ".xml", "one.wav"));
	ASSERT_TRUE (waitForLogin (files));
	for (const std::string& file : files)
		std::filesystem::resize_file (file, 120);
	EXPECT_TRUE (answerLogin (u"5eed"));
	ASSERT_TRUE (pumpUntil ([&] { return settled (); }));

	std::string told = endText ();
	for (size_t i = 0; i < files.size (); i++)
	{
		String name (win (files[i]).c_str ());
		name.makeNarrow (65001);
		size_t at = told.find (std::string ("\"") + name.text8 () + "\"");
		if (i < 20)
		{
			ASSERT_NE (at, std::string::npos) << i << ": " << told;
			EXPECT_EQ (told.find (std::string ("\"") + name.text8 () + "\"", at + 1), std::string::npos) << i;
		}
		else
			EXPECT_EQ (at, std::string::npos) << i;
	}
	EXPECT_NE (told.find ("\n... and 13 more."), std::string::npos) << told;
	EXPECT_TRUE (sentFiles ().empty ());
}

// An export of more tracks than the outbox keeps, without a token: it could
// not wait for a login, so none is opened. The words say so, the run ends
// with 1, and the request file stays for another export.
TEST_F (TokenCheckWait, AnExportTheOutboxHasNoRoomForIsToldBeforeAnyLoginOpens)
{
	String audio (makeFile ("one.wav", 1000).c_str ());
	audio.makeNarrow (65001);
	std::string tracks;
	for (int32 i = 0; i <= Outbox::kMaxSentTracks; i++)
		tracks += std::string ("  <Track><Path>") + audio.text8 () + "</Path></Track>\n";
	std::string request = base + "/media/many.xml";
	std::ofstream (request) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">\n"
	                           "  <Application><ProductFamily>Meridel</ProductFamily></Application>\n"
	                           "  <Configuration><GuiMode>true</GuiMode>"
	                           "<Publishers><Publisher name=\"soundcloud\"/></Publishers></Configuration>\n"
	                        << tracks << "</AudioExportDescription>\n";
	host->accessToken.assign (u"");
	open (request);
	ASSERT_TRUE (pumpUntil ([&] { return settled (); }));

	EXPECT_TRUE (app->session.getPageState ().isEmpty ()) << "a login was opened";
	EXPECT_TRUE (openedPages ().empty ());
	String name (win (request).c_str ());
	name.makeNarrow (65001);
	EXPECT_EQ (endText (), std::string ("The file \"") + name.text8 () +
	                           "\" cannot wait for the SoundCloud login: too many exports wait for it already. The "
	                           "file stays where it is: export it again once the others are uploaded.");
	EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitNotAllSent);
	std::vector<Outbox::Waiting> waiting;
	EXPECT_TRUE (Outbox::getWaiting (waiting));
	EXPECT_TRUE (waiting.empty ());
	EXPECT_TRUE (sentFiles ().empty ());
	app->deleteRequestFile ();
	EXPECT_TRUE (std::filesystem::exists (request));
}

// Two exports wait for the login, then their outbox does not read (garbage,
// or cut short). The login's answer, and a new export without a token
// meanwhile, each say so by the outbox's own path and end with 1; the new
// export keeps its file and opens no login that nothing could take.
TEST_F (TokenCheckWait, AnOutboxThatDoesNotReadIsNamedAtTheLoginAndAtANewExport)
{
	struct Case
	{
		const char* name;
		bool cutShort;
	} cases[] = {{"not XML", false}, {"cut short", true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		newApplication ();
		String store;
		Outbox::getPathText (store);
		ASSERT_FALSE (store.isEmpty ());
		store.makeNarrow (65001);
		std::string hostPath = std::string (store.text8 ()).substr (2);
		std::replace (hostPath.begin (), hostPath.end (), '\\', '/');
		std::filesystem::remove (hostPath);
		LoginCache::remove ();
		std::filesystem::remove (server.log);
		std::vector<std::string> files = {writeRequest ("a.xml", "a.wav"), writeRequest ("b.xml", "b.wav")};
		ASSERT_TRUE (waitForLogin (files));
		if (c.cutShort)
			std::filesystem::resize_file (hostPath, std::filesystem::file_size (hostPath) / 2);
		else
			std::ofstream (hostPath, std::ios::binary | std::ios::trunc) << std::string (300, '\x7f') << "\x01\x02";
		std::string words = std::string ("The file \"") + store.text8 () +
		                    "\", where the Zelmorith Trackloft keeps the exports that wait for the SoundCloud "
		                    "login, could not be read";

		auto damage = [&] {
			if (c.cutShort)
				std::filesystem::resize_file (hostPath, std::filesystem::file_size (hostPath) / 2);
			else
				std::ofstream (hostPath, std::ios::binary | std::ios::trunc) << std::string (300, '\x7f') << "\x01\x02";
		};
		auto bytesOf = [] (const std::string& file) {
			std::ifstream in (file, std::ios::binary);
			return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
		};
		// Whatever stands aside beside the store, by its bytes.
		auto keptAside = [&] {
			std::vector<std::string> kept;
			for (const auto& entry : std::filesystem::directory_iterator (std::filesystem::path (hostPath).parent_path ()))
				if (entry.path ().filename ().string ().find ("(unreadable") != std::string::npos)
					kept.push_back (bytesOf (entry.path ().string ()));
			return kept;
		};
		std::string damaged = bytesOf (hostPath);

		EXPECT_TRUE (answerLogin (u"5eed"));
		ASSERT_TRUE (pumpUntil ([&] { return settled (); }));
		EXPECT_NE (endText ().find (words), std::string::npos) << endText ();
		EXPECT_NE (endText ().find ("It was kept as"), std::string::npos) << endText ();
		EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitNotAllSent);
		EXPECT_TRUE (sentFiles ().empty ());
		std::vector<std::string> kept = keptAside ();
		EXPECT_NE (std::find (kept.begin (), kept.end (), damaged), kept.end ()) << "the damaged store was not kept";

		// Damaged again, a new export without a token is told the same and
		// opens no login that nothing could keep.
		std::string third = writeRequest ("c.xml", "c.wav");
		newApplication ();
		host->accessToken.assign (u"");
		ASSERT_TRUE (waitForLogin ({writeRequest ("d.xml", "d.wav")}));
		damage ();
		newApplication ();
		host->accessToken.assign (u"");
		EXPECT_TRUE (open (third));
		ASSERT_TRUE (pumpUntil ([&] { return settled (); }));
		EXPECT_NE (endText ().find (words), std::string::npos) << endText ();
		EXPECT_EQ (endText ().find ("Cache"), std::string::npos) << endText ();
		EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitNotAllSent);
		EXPECT_TRUE (app->session.getPageState ().isEmpty ()) << "a login that cannot be kept was opened";
		app->deleteRequestFile ();
		EXPECT_TRUE (std::filesystem::exists (third));

		// Set aside, the store starts anew: the next export waits for its login.
		newApplication ();
		host->accessToken.assign (u"");
		EXPECT_TRUE (open (third));
		ASSERT_TRUE (pumpUntil ([&] { return settled (); }));
		EXPECT_EQ (endText ().find (words), std::string::npos) << endText ();
		EXPECT_FALSE (app->session.getPageState ().isEmpty ()) << "no login was opened";
		for (const std::string& file : files)
			EXPECT_TRUE (std::filesystem::exists (file)) << file;
	}
}
