#include "logincache.h"
#include "outbox.h"
#include "tracklofttexts.h"
#include "uploadrequest.h"
#include "trackloftworld.h"

#include "base/fmessage.h"
#include "gui/utranslatorsaved.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#else
#include "base/fwidechar.h"

#include <windows.h>
#endif

namespace {

// A code raised without a detail, with the words shown under it.
std::u16string internalErrorAlone (int32 code)
{
	std::u16string text = u"Internal program error.\nError Code: ";
	for (char c : std::to_string (code))
		text += static_cast<char16_t> (c);
	return text + u"\n" + TrackloftTexts::describeErrorCode (code)->key;
}

// The end message for an argument that is no request file, naming it.
std::u16string notARequestFile (const std::u16string& argument)
{
	String named;
	named.printf (TrackloftTexts::notARequestFile.get (), String (argument.c_str ()).text16 ());
	std::u16string text = internalErrorAlone (11);
	return text.substr (0, text.find (u'\n', text.find (u"Code")) + 1) + std::u16string (named.text16 ());
}

class OpenRequest: public ShellOpenWorld
{
protected:
	void SetUp () override
	{
		ShellOpenWorld::SetUp ();
		files = base + "/requests";
		std::filesystem::create_directories (files);
		dataFolder ();  // the folder of the login memo
		// A request chooses the process's language: the tests after get the table back.
		translations.emplace ();
	}
	void TearDown () override
	{
		ShellOpenWorld::TearDown ();
		translations.reset ();
	}

	std::string write (const std::string& name, const std::string& text = "<AudioExportDescription/>")
	{
		std::ofstream (files + "/" + name) << text;
		return files + "/" + name;
	}
	static std::u16string win (const std::string& hostPath)
	{
		std::u16string text = u"Z:";
		for (char c : hostPath)
			text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
		return text;
	}
	bool open (PTrackloftApplication* app, const std::u16string& text, FPath::PathType type = FPath::kFile)
	{
		FNPath* path = new FNPath (text.c_str (), type);
		bool answer = app->openFile (path, 0);
		path->release ();
		return answer;
	}
	static std::u16string endText (PTrackloftApplication* app)
	{
		return app->endText.text16 () ? std::u16string (app->endText.text16 ()) : std::u16string ();
	}

	std::string files;
	std::optional<TranslationTableSaved> translations;
};

} // namespace

namespace {

std::string requestFor (const char* host, const char* language, const std::string& audio)
{
	return std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">"
	                    "<Application><ProductFamily>") +
	       host + "</ProductFamily><Language>" + language +
	       "</Language></Application>"
	       "<Configuration><Publishers><Publisher name=\"soundcloud\"/></Publishers></Configuration>"
	       "<Track><Path>" +
	       audio + "</Path></Track></AudioExportDescription>";
}

} // namespace

// A request that comes while a question is on screen waits, untouched,
// until the question is answered; the next turn that finds none takes it.
TEST_F (OpenRequest, ARequestDuringAQuestionWaitsUntilItIsAnswered)
{
	PTrackloftApplication* app = makeApplication ();
	std::string request = write ("during question.xml");
	app->setAlertShowing (true);
	EXPECT_FALSE (open (app, win (request)));
	app->openWaitingArguments ();
	EXPECT_TRUE (app->requestReceived);
	EXPECT_TRUE (std::filesystem::exists (request));
	EXPECT_EQ (app->requestFiles.requestFileUrl, nullptr);
	EXPECT_EQ (endText (app), u"");

	app->setAlertShowing (false);
	app->openWaitingArguments ();
	EXPECT_EQ (app->waitingArguments.getCount (), 0);
	// It was read: it names no host.
	EXPECT_NE (endText (app).find (u"Error Code: 16"), std::u16string::npos);
	EXPECT_TRUE (std::filesystem::exists (request));
}

TEST_F (OpenRequest, ArgumentsThatAreNoRequestFile)
{
	struct Case
	{
		std::u16string argument;  // empty: none at all
		FPath::PathType type;
		bool answer;
		std::u16string endText;
	};
	const Case cases[] = {
	    {u"", FPath::kFile, false, internalErrorAlone (2)},
	    // Anything else of the undefined type is a redirect address; this one carries nothing.
	    {u"zlmr://meridel/successfullLogin", FPath::kFile, true, internalErrorAlone (9)},
	    // What is neither a request file nor an address in the program's
	    // scheme is named as no request file.
	    {u"Z:\\tmp\\notes.txt", FPath::kFile, true, notARequestFile (u"Z:\\tmp\\notes.txt")},
	    {u"Z:\\tmp", FPath::kFolder, true, notARequestFile (u"Z:\\tmp")},
	};
	ASSERT_TRUE (LoginCache::write (String (u"Z:\\tmp\\waiting.xml"), String (u"5eed")));
	for (const Case& c : cases)
	{
		PTrackloftApplication* app = makeApplication ();
		bool answer = c.argument.empty () ? app->openFile (nullptr, 0) : open (app, c.argument, c.type);
		EXPECT_EQ (answer, c.answer);
		EXPECT_EQ (endText (app), c.endText) << (const char8*)String (c.argument.c_str ());
		EXPECT_EQ (app->requestFiles.requestFileUrl, nullptr);
		close ();
	}
	// None of them touched the login that waits.
	LoginCache::Memo memo;
	ASSERT_TRUE (LoginCache::read (memo));
	EXPECT_EQ (std::u16string (memo.state.text16 ()), u"5eed");
}

// Any web page can start the program with an address in its scheme: the
// ".." in it must not make a request file of it, whatever file it names.
TEST_F (OpenRequest, AnAddressInTheProgramsSchemeIsNeverAFile)
{
	std::string audio = write ("private.wav", "RIFF");
	std::string request = write ("planted.xml", requestFor ("Meridel", "us", "Z:" + audio));
	std::u16string climb;
	for (int i = 0; i < 24; i++)
		climb += u"..\\";
	std::u16string relative = win (request).substr (3);  // without "Z:\"
	for (const std::u16string& address : {u"zlmr://x/" + climb + relative, u"ZLMR://x/" + climb + relative})
	{
		PTrackloftApplication* app = makeApplication ();
		EXPECT_TRUE (open (app, address));
		EXPECT_EQ (endText (app), internalErrorAlone (9));
		EXPECT_EQ (app->requestFiles.requestFileUrl, nullptr);
		EXPECT_EQ (app->queue.getCount (), 0);
		EXPECT_TRUE (opened.get ().empty ());
		close ();
		EXPECT_TRUE (std::filesystem::exists (request));
	}
}

// The memo names every request file that waits for a login. The one read
// leaves it; every other one stays, and so does its file: none is deleted
// before its tracks went.
TEST_F (OpenRequest, ARequestFileReadLeavesTheLoginMemoAndTheOthersWait)
{
	// A request that reads (its one track's audio is missing: nothing to log in for).
	std::string request = write ("new request.xml", requestFor ("Meridel", "us", "Z:\\nowhere\\gone.wav"));
	std::string waiting = write ("waiting.xml", requestFor ("Meridel", "us", "Z:\\nowhere\\other.wav"));
	auto identityOf = [] (const std::u16string& named) {
		FNPath path (named.c_str (), FPath::kFile);
		RequestIdentity read;
		EXPECT_TRUE (RequestClaims::identify (&path, read));
		String text;
		read.toText (text);
		return text;
	};
	ASSERT_TRUE (LoginCache::write (String (win (waiting).c_str ()), String (u"5eed"), identityOf (win (waiting))));
	// Named without regard to case: the same file.
	ASSERT_EQ (LoginCache::add (String (win (files + "/NEW REQUEST.XML").c_str ()), String (u"f00d"),
	                            identityOf (win (request))),
	           Outbox::kStored);
	PTrackloftApplication* app = makeApplication ();
	open (app, win (request));
	ASSERT_NE (app->requestFiles.requestFileUrl, nullptr);
	close ();

	EXPECT_TRUE (std::filesystem::exists (waiting));
	LoginCache::Memo memo;
	ASSERT_TRUE (LoginCache::read (memo));
	ASSERT_EQ (memo.requests.size (), 1u);
	EXPECT_EQ (std::u16string (memo.requests[0].requestFile.text16 ()), win (waiting));
	EXPECT_EQ (memo.states.size (), 2u) << "both pages' answers are still taken";
	// Each state is taken once; the memo goes when nothing is left.
	EXPECT_TRUE (LoginCache::takeState (String (u"f00d"), memo));
	EXPECT_FALSE (LoginCache::takeState (String (u"f00d"), memo));
	EXPECT_TRUE (LoginCache::takeState (String (u"5eed"), memo));
	LoginCache::removeRequest (String (win (waiting).c_str ()), identityOf (win (waiting)), true);
	EXPECT_FALSE (LoginCache::read (memo));
}

namespace {

std::vector<std::u16string> alerts;

int32 recordAlert (const char16* message, int32, const char16*, const char16*, const char16*)
{
	alerts.push_back (message ? message : u"");
	return 1;
}

} // namespace

TEST_F (OpenRequest, ARequestOfAnotherHostDuringAnUploadTouchesNothing)
{
	std::string audio = write ("take.wav", "RIFF");
	std::string running = write ("running.xml", requestFor ("Meridel", "us", TrackloftWorld::hostPath ("") + "x"));
	std::string other = write ("other.xml", requestFor ("Pellino", "us", "Z:" + audio));
	PTrackloftApplication* app = makeApplication ();
	FNPath* runningPath = new FNPath (win (running).c_str (), FPath::kFile);
	app->requestFiles.requestFileUrl = runningPath;
	// An upload for the first host goes on (a stand-in pointer, never used).
	app->uploadHost = app->findHostByDisplayName (u"Meridel");
	app->uploadThread = reinterpret_cast<UploadThread*> (app);
	alerts.clear ();
	PTrackloftApplication::setAlertFunction (&recordAlert);

	EXPECT_FALSE (open (app, win (other)));
	app->uploadThread = nullptr;
	PTrackloftApplication::setAlertFunction (nullptr);

	ASSERT_EQ (alerts.size (), 1u);
	EXPECT_EQ (alerts[0], u"You cannot upload tracks from 2 different Zelmorith applications at the same time.\n"
	                      u"Please wait until the current upload has finished.");
	EXPECT_EQ (app->requestFiles.requestFileUrl, runningPath);
	EXPECT_EQ (app->queue.getCount (), 0);
	EXPECT_TRUE (std::filesystem::exists (running));
	EXPECT_TRUE (std::filesystem::exists (other));
	EXPECT_FALSE (app->isAlertShowing ());
}

TEST_F (OpenRequest, TheFirstRequestWithAKnownLanguageChoosesItForTheProcess)
{
	std::string audio = write ("take.wav", "RIFF");
	std::string languageFile = dataFolder () + "/language.xml";
	struct Case
	{
		const char* language;
		const char* remembered;  // what the language file holds afterwards; null: no file
	};
	const Case cases[] = {
	    {"en", nullptr},  // unknown: nothing is remembered
	    {"fr", "fr"},
	    {"en", "fr"},     // the remembered one is used, and kept
	    {"de", "de"},
	};
	for (const Case& c : cases)
	{
		std::string request = write ("language.xml", requestFor ("Meridel", c.language, "Z:" + audio));
		PTrackloftApplication* app = makeApplication ();
		open (app, win (request));
		EXPECT_TRUE (app->translationLoaded);
		std::string stored = readFile (languageFile);
		if (c.remembered)
			EXPECT_NE (stored.find (std::string ("value=\"") + c.remembered + "\""), std::string::npos) << stored;
		else
			EXPECT_FALSE (std::filesystem::exists (languageFile));
		// A second request in the same process changes nothing.
		std::string second = write ("second.xml", requestFor ("Meridel", "it", "Z:" + audio));
		open (app, win (second));
		EXPECT_EQ (readFile (languageFile), stored);
		close ();
	}
}

// A second start whose file cannot be read (another root, no file at all, no
// known host) changes nothing of the request in hand: its file, its queued
// track and the login that waits stay. An alert names the file and why, and
// the run goes on: no end message cuts it short.
TEST_F (OpenRequest, AnUnreadableRequestLeavesTheOneInHandAsItIs)
{
	std::string audio = write ("take.wav", "RIFF");
	struct Case
	{
		const char* name;
		std::string text;  // empty: the file is not there
		std::u16string endText;
	};
	const Case cases[] = {
	    {"other root.xml", "<Other/>", TrackloftTexts::describeErrorCode (7)->key},
	    // @ stands for the file's path.
	    {"missing.xml", "", u"The file \"@\" could not be found."},
	    {"no host.xml", requestFor ("Nobody", "us", "Z:" + audio), TrackloftTexts::describeErrorCode (16)->key},
	};
	alerts.clear ();
	PTrackloftApplication::setAlertFunction (&recordAlert);
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		std::string running = write ("running.xml", requestFor ("Meridel", "us", "Z:" + audio));
		std::string waiting = write ("waiting.xml", requestFor ("Meridel", "us", "Z:" + audio));
		ASSERT_TRUE (LoginCache::write (String (win (waiting).c_str ()), String (u"5eed")));
		PTrackloftApplication* app = makeApplication ();
		FNPath* runningPath = new FNPath (win (running).c_str (), FPath::kFile);
		app->requestFiles.requestFileUrl = runningPath;
		UploadRequest* track = new UploadRequest;
		app->queueRequest (track);
		track->release ();

		std::string bad = files + "/" + c.name;
		if (!c.text.empty ())
			write (c.name, c.text);
		alerts.clear ();
		open (app, win (bad));
		std::u16string expected = c.endText;
		if (size_t at = expected.find (u'@'); at != std::u16string::npos)
			expected.replace (at, 1, win (bad));
		EXPECT_EQ (endText (app), u"");
		ASSERT_EQ (alerts.size (), 1u);
		EXPECT_EQ (alerts[0], u"The file \"" + win (bad) + u"\" could not be uploaded to SoundCloud.\n" + expected);
		EXPECT_EQ (app->requestFiles.requestFileUrl, runningPath);
		EXPECT_EQ (app->queue.getCount (), 1);
		LoginCache::Memo memo;
		ASSERT_TRUE (LoginCache::read (memo));
		EXPECT_EQ (std::u16string (memo.state.text16 ()), u"5eed");
		EXPECT_TRUE (std::filesystem::exists (waiting));

		FMessage idle ("Idle");
		app->handleMessage (&idle);
		EXPECT_FALSE (app->finishing) << "the run in hand goes on";
		EXPECT_TRUE (std::filesystem::exists (running)) << "the queued track was never sent";
		EXPECT_EQ (std::filesystem::exists (bad), !c.text.empty ());
		app->queue.removeAll ();
		close ();
		std::filesystem::remove (bad);
	}
	PTrackloftApplication::setAlertFunction (nullptr);
}

namespace {

// An application with a track queued: a request in hand.
PTrackloftApplication* withRequestInHand (PTrackloftApplication* app)
{
	UploadRequest* track = new UploadRequest;
	app->queueRequest (track);
	track->release ();
	return app;
}

} // namespace

// Any web page can open an address in the program's scheme: one that is
// neither a token nor an error for the pending login is refused in an alert
// of its own while a request is in hand, and nothing ends the run.
TEST_F (OpenRequest, AnAddressRefusedWhileARequestIsInHandIsAnAlertOfItsOwn)
{
	ASSERT_TRUE (LoginCache::write (String (u"Z:\\tmp\\waiting.xml"), String (u"5eed")));
	const std::u16string addresses[] = {u"zlmr://meridel/", u"zlmr://meridel/successfullLogin?x=1", u"zlmr://x/y?a&b",
	                                    u"zlmr://meridel/successfullLogin?state=other#access_token=forged"};
	alerts.clear ();
	PTrackloftApplication::setAlertFunction (&recordAlert);
	for (const std::u16string& address : addresses)
	{
		SCOPED_TRACE ((const char8*)String (address.c_str ()));
		PTrackloftApplication* app = withRequestInHand (makeApplication ());
		alerts.clear ();
		EXPECT_FALSE (open (app, address));
		EXPECT_EQ (endText (app), u"");
		ASSERT_EQ (alerts.size (), 1u);
		std::u16string expected = u"An address given to the Zelmorith Trackloft was refused: it is not the answer to a "
		                          u"SoundCloud login that this program asked for.";
		// An answer for a page this program did not open says so.
		if (address.find (u"access_token") != std::u16string::npos)
			expected += u"\nNo SoundCloud login was waiting for this answer: it belongs to an earlier login.";
		EXPECT_EQ (alerts[0], expected);
		EXPECT_FALSE (app->finishPending);
		EXPECT_EQ (app->queue.getCount (), 1);
		app->queue.removeAll ();
		close ();
	}
	PTrackloftApplication::setAlertFunction (nullptr);
	LoginCache::Memo memo;
	ASSERT_TRUE (LoginCache::read (memo)) << "the login that waits is untouched";
}

// A FIFO is never opened for reading (that would wait for a writer): it is
// refused at once, as the end message when nothing else is in hand, in an
// alert of its own when a request is. POSIX FIFOs here; Windows' pipes and
// devices below.
#ifndef _WIN32
TEST_F (OpenRequest, ARequestFileThatIsNoRegularFileIsRefusedUnread)
{
	std::string fifo = files + "/fifo.xml";
	ASSERT_EQ (mkfifo (fifo.c_str (), 0600), 0);
	std::u16string why = u"The file \"" + win (fifo) + u"\" is not a regular file: a pipe or a device is never read.";
	std::u16string refused = u"Internal program error.\nError Code: 8\n" + why;

	PTrackloftApplication* app = makeApplication ();
	EXPECT_FALSE (open (app, win (fifo)));
	EXPECT_EQ (endText (app), refused);
	EXPECT_EQ (app->requestFiles.requestFileUrl, nullptr);
	close ();

	alerts.clear ();
	PTrackloftApplication::setAlertFunction (&recordAlert);
	app = withRequestInHand (makeApplication ());
	EXPECT_FALSE (open (app, win (fifo)));
	PTrackloftApplication::setAlertFunction (nullptr);
	EXPECT_EQ (endText (app), u"");
	ASSERT_EQ (alerts.size (), 1u);
	EXPECT_EQ (alerts[0], u"The file \"" + win (fifo) + u"\" could not be uploaded to SoundCloud.\n" + why);
	app->queue.removeAll ();
	close ();
	EXPECT_TRUE (std::filesystem::exists (fifo));
}
#else
// Windows' pipes and devices are refused the same way: a named pipe whose
// server writes nothing would keep a reader waiting, and NUL reads as empty.
TEST_F (OpenRequest, APipeOrADeviceIsRefusedUnread)
{
	std::u16string pipeName = u"\\\\.\\pipe\\trackloft-request-";
	for (char c : std::to_string (GetCurrentProcessId ()))
		pipeName += char16_t (c);
	// An instance for each look: a client connected once keeps its instance.
	std::vector<HANDLE> instances;
	for (int i = 0; i < 16; i++)
	{
		instances.push_back (CreateNamedPipeW (asWCHAR (pipeName.c_str ()), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT,
		                                       PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr));
		ASSERT_NE (instances.back (), INVALID_HANDLE_VALUE);
	}
	for (const std::u16string& name : {std::u16string (u"NUL"), pipeName})
	{
		SCOPED_TRACE ((const char8*)String (name.c_str ()));
		PTrackloftApplication* app = makeApplication ();
		EXPECT_FALSE (open (app, name));
		std::u16string refused = endText (app);
		EXPECT_NE (refused.find (u"Error Code: 8\nThe file \""), std::u16string::npos) << (const char8*)String (refused.c_str ());
		EXPECT_NE (refused.find (u"\" is not a regular file: a pipe or a device is never read."), std::u16string::npos);
		EXPECT_EQ (app->requestFiles.requestFileUrl, nullptr);
		close ();

		alerts.clear ();
		PTrackloftApplication::setAlertFunction (&recordAlert);
		app = withRequestInHand (makeApplication ());
		EXPECT_FALSE (open (app, name));
		PTrackloftApplication::setAlertFunction (nullptr);
		EXPECT_EQ (endText (app), u"");
		ASSERT_EQ (alerts.size (), 1u);
		// Beside a running upload the reason alone, with no error code.
		std::u16string why = refused.substr (refused.find (u"The file \""));
		EXPECT_EQ (alerts[0], u"The file \"" + name + u"\" could not be uploaded to SoundCloud.\n" + why)
		    << (const char8*)String (alerts[0].c_str ());
		app->queue.removeAll ();
		close ();
	}
	for (HANDLE instance : instances)
		CloseHandle (instance);
}
#endif
