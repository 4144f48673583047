#include "uploadtestfixture.h"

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

	// The run and everything it posted has been handled.
	bool settled () { return !app->isUploadRunning () && !gMessenger->hasPosted (app); }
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
		afterQuestion = [&] { server.release (); };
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
		}
		else
		{
			EXPECT_EQ (askedQuestions, (std::vector<std::string> {kCancelQuestion, kRetryQuestion}));
			EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav", "three.wav"}));
			EXPECT_EQ (count (app->doneRequests), 2);
		}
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
			winposix::testing::clearMessageBoxes ();
		}
		app->setCollectWarnings (true);
		server.script ({"tracks errors"});
		questionAnswers = {c.answer};
		queue (makeRequest ("refused.wav"));
		queue (makeRequest ("taken.wav"));
		app->startUpload (host);
		ASSERT_TRUE (pumpUntil ([&] { return !askedQuestions.empty () && settled (); }));

		EXPECT_EQ (askedQuestions, std::vector<std::string> {kRetryQuestion});
		auto boxes = winposix::testing::messageBoxes ();
		ASSERT_FALSE (boxes.empty ());
		String shown (reinterpret_cast<const char16*> (boxes[0].text.c_str ()));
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
