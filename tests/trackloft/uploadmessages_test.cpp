#include "transfercontext.h"
#include "uploadtestfixture.h"

#include "base/fmessage.h"
#include "base/fwidechar.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/progressdialogcomponent.h"
#include "gui/dialogs/uprogressdialog.h"

#include <algorithm>

#ifndef _WIN32
#include <winposix/testing.h>
#endif

namespace {

// The questions the upload asked, in order, and the answers to give.
std::vector<std::string> askedQuestions;
std::vector<int32> questionAnswers;
std::function<void ()> afterQuestion;

int32 answerQuestion (const char16* message, int32 kind, const char16*, const char16*, const char16*)
{
	String text (message);
	text.makeNarrow (65001);
	askedQuestions.push_back (text.text8 ());
	int32 answer = questionAnswers.empty () ? 0 : questionAnswers.front ();
	if (!questionAnswers.empty ())
		questionAnswers.erase (questionAnswers.begin ());
	if (afterQuestion)
		afterQuestion ();
	return answer;
}

const char* const kCancelQuestion =
    "Do you want to cancel the upload?\nTracks that were uploaded before the current track will remain uploaded.";
const char* const kRetryQuestion = "Some files could not be uploaded. Do you want to retry?";

} // namespace

class UploadQuestions: public UploadTest
{
protected:
	void SetUp () override
	{
		UploadTest::SetUp ();
		askedQuestions.clear ();
		questionAnswers.clear ();
		afterQuestion = nullptr;
		PTrackloftApplication::setAlertFunction (&answerQuestion);
	}
	void TearDown () override
	{
		afterQuestion = nullptr;
		UploadTest::TearDown ();
	}

	// The audio file names of the server's POSTs, in order.
	std::vector<std::string> sentFiles ()
	{
		std::vector<std::string> out;
		for (auto& part : server.parts ())
			if (part.name == "track[asset_data]")
				out.push_back (part.filename);
		return out;
	}

	// The run has returned and everything it posted has been handled.
	bool settled ()
	{
		return !app->isUploadRunning () && app->uploadThread && app->uploadThread->waitForEnd (0) &&
		       !gMessenger->hasPosted (app);
	}
};

// The user presses Abort while the second of three tracks is on its way; the
// first one was refused.
TEST_F (UploadQuestions, TheCancelQuestionStopsOrGoesOnByItsAnswer)
{
	struct Case
	{
		std::vector<int32> answers;
		bool stops;
	} cases[] = {{{1}, true}, {{0}, true}, {{2, 2}, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.answers[0]);
		if (app->uploadThread)
		{
			newApplication ();
			askedQuestions.clear ();
			std::filesystem::remove (server.control + ".release");
			std::filesystem::remove (server.log);
		}
		server.script ({"tracks errors", "tracks hold"});
		questionAnswers = c.answers;
		// Held until the run stopped, the second track's answer never came:
		// it did not go.
		afterQuestion = [&] {
			if (!c.stops)
				server.release ();
		};
		queue (makeRequest ("one.wav"));
		queue (makeRequest ("two.wav"));
		queue (makeRequest ("three.wav"));
		app->startUpload (host);
		ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () == 2; }));
		app->setCancelRequested (true);  // what the progress dialog's Abort does
		ASSERT_TRUE (pumpUntil ([&] { return !askedQuestions.empty () && settled (); }));

		EXPECT_EQ (count (app->failedRequests), 1);
		if (c.stops)
		{
			EXPECT_EQ (askedQuestions, std::vector<std::string> {kCancelQuestion})
			    << "a confirmed cancel asks no retry question, even with a failed track";
			EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"}));
			EXPECT_EQ (count (app->doneRequests), 0);
			EXPECT_EQ (count (app->queue), 2) << "the second and third track stay unsent";
			EXPECT_TRUE (app->isCancelRequested ());
			server.release ();
		}
		else
		{
			EXPECT_EQ (askedQuestions, (std::vector<std::string> {kCancelQuestion, kRetryQuestion}));
			EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav", "three.wav"}));
			EXPECT_EQ (count (app->doneRequests), 2);
		}
	}
}

// Abort is confirmed once every byte of a track went and the service's
// answer has come: the service has the track, and the program counts it as
// sent (hearing the answer there); a track after it stays unsent, and the
// run's status says whether one did.
TEST_F (UploadQuestions, AnAbortConfirmedAfterTheTracksAnswerCameCountsItAsSent)
{
	struct Case
	{
		bool nextTrack;
		int32 status;
	} cases[] = {{true, PTrackloftApplication::kExitNotAllSent}, {false, PTrackloftApplication::kExitAllSent}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.nextTrack);
		if (app->uploadThread)
		{
			newApplication ();
			askedQuestions.clear ();
			std::filesystem::remove (server.control + ".release");
			std::filesystem::remove (server.log);
		}
		server.script ({"tracks hold"});
		questionAnswers = {1};  // "Yes"
		afterQuestion = [&] {
			server.release ();
			auto until = std::chrono::steady_clock::now () + std::chrono::seconds (60);
			while (uploadtest::readWhole (server.log).find ("\"released\"") == std::string::npos &&
			       std::chrono::steady_clock::now () < until)
				std::this_thread::sleep_for (std::chrono::milliseconds (10));
		};
		UploadRequest* held = makeRequest ("held.wav");
		held->addRef ();
		queue (held);
		if (c.nextTrack)
			queue (makeRequest ("next.wav"));
		app->startUpload (host);
		ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () == 1; }));
		app->setCancelRequested (true);  // what the progress dialog's Abort does
		ASSERT_TRUE (pumpUntil ([&] { return !askedQuestions.empty () && settled (); }));

		EXPECT_EQ (askedQuestions, std::vector<std::string> {kCancelQuestion});
		EXPECT_EQ (sentFiles (), std::vector<std::string> {"held.wav"});
		EXPECT_TRUE (held->sent) << "the service answered that it took the track";
		EXPECT_EQ (count (app->doneRequests), 1) << "the track that went is not queued again";
		EXPECT_EQ (count (app->queue), c.nextTrack ? 1 : 0);
		EXPECT_EQ (app->getExitStatus (), c.status);
		held->release ();
	}
}

// The first of two tracks is refused; the errors are shown, then the retry
// question follows.
TEST_F (UploadQuestions, TheRetryQuestionResendsOnlyTheFailedTrackOnYes)
{
	struct Case
	{
		int32 answer;
		bool resends;
	} cases[] = {{1, true}, {2, false}, {0, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.answer);
		if (app->uploadThread)
		{
			newApplication ();
			askedQuestions.clear ();
			std::filesystem::remove (server.log);
		}
		alerts->shown.clear ();
		app->setCollectWarnings (true);
		server.script ({"tracks errors"});
		questionAnswers = {c.answer};
		queue (makeRequest ("refused.wav"));
		queue (makeRequest ("taken.wav"));
		app->startUpload (host);
		ASSERT_TRUE (pumpUntil ([&] { return !askedQuestions.empty () && settled (); }));

		EXPECT_EQ (askedQuestions, std::vector<std::string> {kRetryQuestion});
		ASSERT_FALSE (alerts->shown.empty ());
		String shown (reinterpret_cast<const char16*> (alerts->shown[0].c_str ()));
		shown.makeNarrow (65001);
		EXPECT_NE (std::string (shown.text8 ()).find ("Title is too long"), std::string::npos)
		    << "the errors come before the question";
		if (c.resends)
		{
			EXPECT_EQ (sentFiles (), (std::vector<std::string> {"refused.wav", "taken.wav", "refused.wav"}));
			EXPECT_EQ (count (app->doneRequests), 2);
			EXPECT_EQ (count (app->failedRequests), 0);
		}
		else
		{
			EXPECT_EQ (sentFiles (), (std::vector<std::string> {"refused.wav", "taken.wav"}));
			EXPECT_EQ (count (app->failedRequests), 1);
			EXPECT_TRUE (app->isCancelRequested ()) << "any answer but Yes is No";
		}
	}
}

namespace {

UProgressDialog* progressDialog (PTrackloftApplication* app)
{
	auto* component = dynamic_cast<ProgressDialogComponent*> (app->progress);
	return component ? component->getDialog () : nullptr;
}

std::string progressLine (PTrackloftApplication* app)
{
	UProgressDialog* dialog = progressDialog (app);
	UValue* info = dialog ? dialog->getValues ()->findValue (UProgressValues::kInfo) : nullptr;
	if (!info)
		return "<no dialog>";
	String text;
	info->toString (text);
	text.makeNarrow (65001);
	return text.text8 ();
}

int32 progressValue (PTrackloftApplication* app)
{
	UProgressDialog* dialog = progressDialog (app);
	return dialog && dialog->getProgressValue () ? dialog->getProgressValue ()->getIntValue () : -1;
}

} // namespace

#ifndef _WIN32
// The end of a run reaches the GUI thread as soon as it is posted, and the
// program's end follows at once: with the test clock the frame's timer never
// ticks, so only what the run and the end post to the thread's queue can
// bring them.
TEST_F (UploadQuestions, TheRunsEndAndTheQuitComeWithoutATimerTick)
{
	winposix::testing::useTestClock (1000);
	queue (makeRequest ("one.wav"));
	app->startUpload (host);
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (60);
	while (!gController->isQuitting () && std::chrono::steady_clock::now () < until)
	{
		MSG message;
		if (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW (&message);
		else
			std::this_thread::sleep_for (std::chrono::milliseconds (2));
	}
	EXPECT_TRUE (app->finishing) << "\"upload done\" was not handled";
	EXPECT_TRUE (gController->isQuitting ()) << "the \"Quit\" that the end posted was not handled";
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	EXPECT_EQ (count (app->doneRequests), 1);
}
#endif

// A run ends while a request's reads are under way: its end waits for them.
// The request they read starts a run of its own, whose "upload done" then
// tells the end of both: the "Idle" turn after it posts no second one, which
// would end the program again under the first end's closing alert.
TEST_F (UploadQuestions, TheEndOfARunThatWaitedForAReadIsToldOnlyByTheRunItsRequestStarts)
{
	app->requestReceived = true;
	queue (makeRequest ("one.wav"));
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());
	app->readsRunning = 1;
	ASSERT_TRUE (pumpUntil ([&] { return !gMessenger->hasPosted (app, "upload done"); }));
	ASSERT_FALSE (app->finishing) << "the end waits for the reads";

	app->readsRunning = 0;
	queue (makeRequest ("two.wav"));
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());
	ASSERT_TRUE (gMessenger->hasPosted (app, "upload done")) << "the second run tells its end";
	FMessage* end = new FMessage ("upload done");
	gMessenger->removePosted (app, end);
	end->release ();
	FMessage idle ("Idle");
	app->handleMessage (&idle);
	EXPECT_FALSE (gMessenger->hasPosted (app, "upload done"));
	EXPECT_FALSE (app->finishing);
	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"}));
}

// "upload progress" as the GUI thread handles it: one dialog for the
// process, the line counting the track on its way among all of the run.
TEST_F (UploadQuestions, TheProgressDialogIsMadeOnceAndCountsTheTrackOnItsWay)
{
	UploadRequest* tracks[3] = {makeRequest ("one.wav"), makeRequest ("two.wav"), makeRequest ("three.wav")};
	for (UploadRequest* track : tracks)
		app->queueRequest (track);
	auto progressOf = [&] (UploadRequest* request, int64 percent) {
		FMessage message ("upload progress");
		message.setInt64 ("progress", percent);
		if (request)
		{
			request->addRef ();
			message.setObject ("request", request, true);
		}
		EXPECT_EQ (app->handleUploadProgress (&message), 1);
	};

	ASSERT_EQ (app->takeNextRequest (), tracks[0]);
	progressOf (nullptr, 0);  // just before the transfer
	IProgressDialog* made = app->progress;
	ASSERT_NE (made, nullptr);
	progressOf (tracks[0], 40);
	EXPECT_EQ (progressLine (app), "Uploading \"one.wav\" (1 of 3)");
	EXPECT_EQ (progressValue (app), 40);

	// The first one fails; a message of it that comes late still counts it
	// as the first of three.
	app->finishRequest (tracks[0]);
	ASSERT_EQ (app->takeNextRequest (), tracks[1]);
	progressOf (tracks[0], 100);
	EXPECT_EQ (progressLine (app), "Uploading \"one.wav\" (1 of 3)");
	progressOf (tracks[1], 0);
	EXPECT_EQ (progressLine (app), "Uploading \"two.wav\" (2 of 3)");
	EXPECT_EQ (progressValue (app), 0);
	EXPECT_EQ (app->progress, made) << "the dialog is made once per process";

	app->closeProgress ();
	for (UploadRequest* track : tracks)
		track->release ();
}

// libcurl's progress callback posts the percent of the upload, truncated,
// and 0 while the total is not known yet.
TEST_F (UploadQuestions, TheProgressCallbackPostsThePercentAndZeroForAnUnknownTotal)
{
	struct Case
	{
		double total;
		double now;
		int32 percent;
	} cases[] = {{0, 500, 0}, {1000, 250, 25}, {3, 2, 66}, {800, 800, 100}};
	UploadRequest* request = makeRequest ("one.wav");
	app->queueRequest (request);
	ASSERT_EQ (app->takeNextRequest (), request);
	TransferContext context;
	context.application = app;
	context.request = request;
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.total);
		context.progressPostedAt -= kProgressInterval;  // the posts' interval has passed
		EXPECT_EQ (onUploadProgress (&context, 0, 0, c.total, c.now), 0);
		ASSERT_TRUE (gMessenger->hasPosted (app, "upload progress"));
		gMessenger->deliver ();
		EXPECT_EQ (progressValue (app), c.percent);
		EXPECT_EQ (progressLine (app), "Uploading \"one.wav\" (1 of 1)");
	}
	app->closeProgress ();
	request->release ();
}

// libcurl calls the callback for every block it sends: a percent already
// shown is not posted again, a new one is, and the next track starts afresh.
TEST_F (UploadQuestions, TheProgressCallbackPostsOnlyAChangedPercent)
{
	UploadRequest* request = makeRequest ("one.wav");
	app->queueRequest (request);
	ASSERT_EQ (app->takeNextRequest (), request);
	TransferContext context;
	context.application = app;
	context.request = request;
	struct Case
	{
		double now;
		bool posted;
	} cases[] = {{0, true}, {4, false}, {250, true}, {259, false}, {260, true}, {1000, true}, {1000, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.now);
		context.progressPostedAt -= kProgressInterval;  // the posts' interval has passed
		EXPECT_EQ (onUploadProgress (&context, 0, 0, 1000, c.now), 0);
		EXPECT_EQ (gMessenger->hasPosted (app, "upload progress"), c.posted);
		gMessenger->deliver ();
	}
	EXPECT_EQ (progressValue (app), 100);
	context.postedPercent = -1;  // as the run does for each track
	context.progressPostedAt = 0;
	EXPECT_EQ (onUploadProgress (&context, 0, 0, 1000, 1000), 0);
	EXPECT_TRUE (gMessenger->hasPosted (app, "upload progress"));
	gMessenger->deliver ();
	app->closeProgress ();
	request->release ();
}

// Within the posts' interval a changed percent waits; the transfer's first
// percent and its 100 % go at once all the same.
TEST_F (UploadQuestions, TheProgressCallbackPostsAtMostOncePerIntervalButAlwaysTheFirstAndTheEnd)
{
	UploadRequest* request = makeRequest ("one.wav");
	app->queueRequest (request);
	ASSERT_EQ (app->takeNextRequest (), request);
	TransferContext context;
	context.application = app;
	context.request = request;
	struct Case
	{
		double now;
		bool intervalPassed;
		bool posted;
		int32 shown;
	} cases[] = {{100, false, true, 10},  {250, false, false, 10}, {990, false, false, 10}, {500, true, true, 50},
	             {600, false, false, 50}, {700, true, true, 70},   {1000, false, true, 100}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.now);
		// The last post a moment ago, or longer ago than the interval (an hour
		// ahead stands for "just now" on a machine that may pause the test).
		context.progressPostedAt = steadyMilliseconds () + (c.intervalPassed ? -kProgressInterval : 3600000);
		EXPECT_EQ (onUploadProgress (&context, 0, 0, 1000, c.now), 0);
		EXPECT_EQ (gMessenger->hasPosted (app, "upload progress"), c.posted);
		gMessenger->deliver ();
		EXPECT_EQ (progressValue (app), c.shown);
	}
	app->closeProgress ();
	request->release ();
}

namespace {

// A progress dialog that notes the values it is shown, in order; it lives on
// the test's stack, so it counts no references.
class NotedProgress: public IProgressDialog
{
public:
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	tresult open (int32, const char16*, bool*) override { return kResultOk; }
	tresult setMinimum (int32) override { return kResultOk; }
	tresult setMaximum (int32) override { return kResultOk; }
	tresult setValue (int32 value) override
	{
		values.push_back (value);
		return kResultOk;
	}
	tresult setText (const char16*) override { return kResultOk; }
	tresult setSubMaximum (int32) override { return kResultOk; }
	tresult advanceSubValue (int32) override { return kResultOk; }
	tresult setInfo (const char16*) override { return kResultOk; }
	tresult show () override { return kResultOk; }
	tresult close () override { return kResultOk; }

	std::vector<int32> values;
};

} // namespace

// A large track that goes out fast is shown in a few steps, not in one
// message per percent, and the last value the dialog gets is the whole.
TEST_F (UploadQuestions, AFastLargeTransferPostsFewProgressMessagesAndEndsAtTheWhole)
{
	NotedProgress dialog;
	app->progress = &dialog;
	queue (makeRequest ("large.wav", 40 * 1000 * 1000));
	auto started = std::chrono::steady_clock::now ();
	app->startUpload (host);
	ASSERT_TRUE (waitForRunEnd ());
	auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now () - started);
	ASSERT_EQ (count (app->doneRequests), 1);
	// What the run posted reaches the dialog in one pass.
	gMessenger->deliver ();
	app->progress = nullptr;

	ASSERT_FALSE (dialog.values.empty ());
	EXPECT_EQ (dialog.values.back (), 100);
	EXPECT_EQ (dialog.values.front (), 0) << "the opening before the transfer";
	EXPECT_TRUE (std::is_sorted (dialog.values.begin (), dialog.values.end ()));
	// One per interval of the run's time, and the opening, the first and the
	// end beside them; a post per percent would be 102.
	size_t bound = static_cast<size_t> (took.count () / kProgressInterval) + 3;
	EXPECT_LE (dialog.values.size (), bound) << "the run took " << took.count () << " ms";
}

// The stand-in's scripted file dialog answers the selector.
#ifndef _WIN32
// "Export Warnings" asks for the file through the file selector, proposing
// the application's (and the document's) name, and writes the log there; a
// cancelled selector writes nothing.
TEST_F (UploadQuestions, ExportWarningsWritesTheLogWhereTheSelectorSays)
{
	std::string target = base + "/exported.txt";
	struct Case
	{
		bool confirm;
		const char16* document;
		std::u16string proposed;
	} cases[] = {
	    {true, nullptr, u"Zelmorith Trackloft Warnings.txt"},
	    {false, nullptr, u"Zelmorith Trackloft Warnings.txt"},
	    {true, u"Z:\\tmp\\song.xml", u"Zelmorith Trackloft Warnings - song.xml.txt"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.confirm);
		app->setCollectWarnings (true);
		app->UApplication::addWarning (u"The file \"a.wav\" could not be found.");
		app->UApplication::addWarning (u"\u4E00\u90E8");
		winposix::testing::clearFileDialogs ();
		winposix::testing::FileDialogAnswer answer;
		answer.confirm = c.confirm;
		std::u16string path = u"Z:";
		for (char ch : target)
			path += ch == '/' ? u'\\' : static_cast<char16_t> (ch);
		answer.paths = {path};
		winposix::testing::scriptFileDialog (answer);

		FNPath document (c.document ? c.document : u"", FPath::kFile);
		app->exportWarnings (c.document ? &document : nullptr);

		auto asked = winposix::testing::fileDialogRequests ();
		ASSERT_EQ (asked.size (), 1u);
		EXPECT_EQ (asked[0].kind, winposix::testing::FileDialogKind::Save);
		EXPECT_EQ (asked[0].title, u"Export Warnings");
		EXPECT_EQ (asked[0].fileName, c.proposed);
		app->clearWarnings ();

		ASSERT_EQ (std::filesystem::exists (target), c.confirm);
		if (!c.confirm)
			continue;
		std::string bytes = uploadtest::readWhole (target);
		ASSERT_GE (bytes.size (), 2u);
		EXPECT_EQ (bytes.substr (0, 2), std::string ("\xFF\xFE"));
		std::u16string text;
		for (size_t i = 2; i + 1 < bytes.size (); i += 2)
			text += static_cast<char16_t> (static_cast<unsigned char> (bytes[i]) |
			                               (static_cast<unsigned char> (bytes[i + 1]) << 8));
		EXPECT_EQ (text.find (u"Zelmorith Trackloft Warnings ("), 0u);
		EXPECT_NE (text.find (u"\r\nThe file \"a.wav\" could not be found.\r\n\u4E00\u90E8\r\n"), std::u16string::npos);
		EXPECT_EQ (text.find (u"On loading: ") != std::u16string::npos, c.document != nullptr);
		std::filesystem::remove (target);
	}
}

namespace {

// Answers alerts as AlertRecorder does, through the values of their buttons:
// the buttons here are native child windows, no views of the dialog.
class ButtonValueAnswers: public AlertRecorder
{
public:
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("look"))
			return 0;
		UWindow* dialog = gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr;
		UAlertController* alert =
		    dialog ? dynamic_cast<UAlertController*> (castToCmObject (dialog->getController ())) : nullptr;
		if (alert && !dialog->hasWindowFlag (UWindow::kClosing) && !answers.empty ())
		{
			UValue* button = alert->findValue (100 + answers.front ());
			if (!button)
				return AlertRecorder::handleMessage (message);
			answers.erase (answers.begin ());
			std::u16string text = alert->getMessage () ? alert->getMessage () : u"";
			ViewClassFilter filter ("UStringList");
			auto* list = alert->getMessage () ? nullptr : static_cast<UStringList*> (dialog->findView (filter));
			for (int32 i = 0; list && i < list->countStrings (); i++)
			{
				String row (list->getStringAt (i));
				row.makeWide ();
				text += (i > 0 ? u"\n" : u"") + std::u16string (row.text16 () ? row.text16 () : u"");
			}
			shown.push_back (text);
			static_cast<IValue*> (button)->setIntAndEdit (1);
		}
		install ();
		return 1;
	}
};

} // namespace

// Export Warnings over a read-only file or onto a full disk says why, and
// clears nothing: the box lists the warnings again, to be exported elsewhere
// (the read-only case) or closed (the full disk).
TEST_F (UploadQuestions, AFailedExportOfTheWarningsSaysWhyAndKeepsThem)
{
	auto windowsOf = [] (const std::string& posix) {
		std::u16string text = u"Z:";
		for (char ch : posix)
			text += ch == '/' ? u'\\' : static_cast<char16_t> (ch);
		return text;
	};
	const std::string folder = base + "/warnings";
	const std::string kept = folder + "/warnings.txt", other = folder + "/elsewhere.txt";
	std::filesystem::create_directories (folder);
	// Export, Yes to replacing the file, OK to the failure; then Export again
	// elsewhere, or OK.
	struct Case
	{
		const char* what;
		bool readOnly;
		std::u16string words;
		std::vector<int32> answers;
	} cases[] = {
	    {"read-only", true, u"\"warnings.txt\" could not be saved. The file is read-only.", {2, 1, 1, 2}},
	    {"full disk", false, u"\"warnings.txt\" could not be saved. The disk is full.", {2, 1, 1, 1}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		std::ofstream (kept) << "older warnings";
		std::filesystem::remove (other);
		if (c.readOnly)
		{
			ASSERT_TRUE (SetFileAttributesW (asWCHAR (windowsOf (kept).c_str ()), FILE_ATTRIBUTE_READONLY));
		}
		else
			winposix::testing::failFileWritesAfter (0);
		app->setCollectWarnings (true);
		app->UApplication::addWarning (u"first warning");
		app->UApplication::addWarning (u"second warning");
		winposix::testing::clearFileDialogs ();
		winposix::testing::FileDialogAnswer answer;
		answer.confirm = true;
		answer.paths = {windowsOf (kept)};
		winposix::testing::scriptFileDialog (answer);
		answer.paths = {windowsOf (other)};
		winposix::testing::scriptFileDialog (answer);
		auto* answering = new ButtonValueAnswers;
		answering->answers = c.answers;
		alerts->uninstall ();
		answering->install ();
		EXPECT_TRUE (app->UApplication::showWarnings (nullptr));
		answering->uninstall ();
		alerts->install ();
		winposix::testing::failFileWritesAfter (-1);
		SetFileAttributesW (asWCHAR (windowsOf (kept).c_str ()), FILE_ATTRIBUTE_NORMAL);
		// The list, the question to replace the file, the failure, the list again.
		std::vector<std::u16string> shown = answering->shown;
		answering->release ();
		ASSERT_EQ (shown.size (), 4u);
		const std::u16string listed = u"first warning\nsecond warning";
		EXPECT_EQ (shown[0], listed);
		EXPECT_EQ (shown[2], c.words);
		EXPECT_EQ (shown[3], listed) << "the warnings are kept";
		EXPECT_EQ (uploadtest::readWhole (kept), "older warnings");
		EXPECT_EQ (std::filesystem::exists (other), c.readOnly);
		if (c.readOnly)
		{
			std::string bytes = uploadtest::readWhole (other);
			std::u16string text;
			for (size_t i = 2; i + 1 < bytes.size (); i += 2)
				text += static_cast<char16_t> (static_cast<unsigned char> (bytes[i]) |
				                               (static_cast<unsigned char> (bytes[i + 1]) << 8));
			EXPECT_NE (text.find (u"\r\nfirst warning\r\nsecond warning\r\n"), std::u16string::npos);
		}
		EXPECT_EQ (app->getWarnings ().getCount (), 0) << "cleared once exported or closed";
		std::filesystem::remove_all (folder);
		std::filesystem::create_directories (folder);
	}
}
#endif
